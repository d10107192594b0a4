#include "ui/LivePreview.h"

#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <new>

LivePreview::LivePreview(const Image& document, ImageArea* area, QLabel* status, QObject* parent)
    : QObject(parent), document_(document), area_(area), status_(status), runner_(new PreviewRunner(presentImage, this))
{
    runner_->setObjectName(QStringLiteral("previewRunner"));
    connect(runner_, &PreviewRunner::pictureReady, this, &LivePreview::show);
}

LivePreview::~LivePreview()
{
    // The worker reads the document: it ends before the document can.
    runner_->stop();
}

void LivePreview::begin(QMetaObject::Connection following, std::function<Checked<PreviewRequest>()> current)
{
    end();
    following_ = following;
    current_ = std::move(current);
    scroll_ = QPoint(area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value());
    runner_->start(document_);
    // A dialog sets some of its settings before its showing.
    QTimer::singleShot(0, runner_, [this] { follow(); });
}

void LivePreview::follow()
{
    if (runner_->isActive())
        runner_->request(current_());
}

void LivePreview::show(const QImage& picture, const QString& refusal)
{
    if (!runner_->isActive())
        return;
    setRefusal(refusal);
    if (picture.isNull()) {
        if (!shown_)
            return;
        QImage own;
        try {
            own = presentImage(document_);
        } catch (const std::bad_alloc&) {
            return;   // the preview's picture stays until the dialog ends
        }
        area_->view()->setPicture(std::move(own));
        shown_ = false;
        status_->setText(statusSizeText(document_.Width(), document_.Height()));
    } else {
        area_->view()->setPicture(picture);
        shown_ = true;
        status_->setText(statusSizeText(picture.width(), picture.height()));
    }
    restoreScroll();
}

std::optional<Image> LivePreview::finish(const PreviewSettings* accepted) noexcept
{
    if (!runner_->isActive())
        return std::nullopt;
    QObject::disconnect(following_);
    runner_->stop();
    std::optional<Image> result;
    if (accepted)
        result = runner_->takeResult(*accepted);
    else
        runner_->dropResult();
    current_ = nullptr;
    setRefusal(QString());
    if (shown_) {
        // The preview's picture goes first, to make room for the document's.
        area_->view()->setPicture(QImage());
        shown_ = false;
        try {
            area_->view()->setPicture(presentImage(document_));
        } catch (const std::bad_alloc&) {
            // The view stays empty until the next command presents the
            // document; the document itself is as it was.
        }
        status_->setText(statusSizeText(document_.Width(), document_.Height()));
        restoreScroll();
    }
    return result;
}

void LivePreview::setRefusal(const QString& refusal)
{
    if (refusal == refusal_)
        return;
    refusal_ = refusal;
    emit refusalChanged(refusal_);
}

void LivePreview::restoreScroll()
{
    area_->horizontalScrollBar()->setValue(scroll_.x());
    area_->verticalScrollBar()->setValue(scroll_.y());
}
