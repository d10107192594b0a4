#include "ui/LivePreview.h"

#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <new>

LivePreview::LivePreview(const Image& document, ImageArea* area, QLabel* status, QObject* parent)
    : QObject(parent), document_(document), area_(area), status_(status), zoom_(area->zoom())
{
    // The worker makes the picture at the zoom the view has as it finishes;
    // the upright picture is kept, for the view to zoom the preview anew
    // after the result itself has gone.
    runner_ = new PreviewRunner([this](const Image& result) { return presentAt(result, zoom_.load(), true); }, this);
    runner_->setObjectName(QStringLiteral("previewRunner"));
    connect(runner_, &PreviewRunner::pictureReady, this, &LivePreview::show);
    connect(area_, &ImageArea::zoomChanged, this, [this](ZoomFactor zoom) { zoom_.store(zoom); });
    connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int x) {
        if (runner_->isActive() && !placing_)
            scroll_.setX(x);
    });
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int y) {
        if (runner_->isActive() && !placing_)
            scroll_.setY(y);
    });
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

void LivePreview::show(const ShownPicture& picture, const QString& refusal)
{
    if (!runner_->isActive())
        return;
    setRefusal(refusal);
    if (picture.isNull()) {
        if (!shown_ || !showDocument())
            return;   // the preview's picture stays until the dialog ends
    } else {
        try {
            // Made at another zoom when the user zoomed meanwhile: the view
            // reduces it anew.
            place(picture);
        } catch (const std::bad_alloc&) {
            return;
        }
        shown_ = true;
        status_->setText(statusSizeText(picture.size.width(), picture.size.height()));
    }
}

bool LivePreview::showDocument() noexcept
{
    try {
        place(presentAt(document_, area_->zoom(), false), &document_);
        shown_ = false;
        status_->setText(statusSizeText(document_.Width(), document_.Height()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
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
        place(ShownPicture());
        shown_ = false;
        // Without memory for it the view stays empty until the next command
        // presents the document; the document itself is as it was.
        showDocument();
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

void LivePreview::place(ShownPicture picture, const Image* source)
{
    placing_ = true;
    const auto placed = qScopeGuard([this] {
        area_->horizontalScrollBar()->setValue(scroll_.x());
        area_->verticalScrollBar()->setValue(scroll_.y());
        placing_ = false;
    });
    area_->view()->setPicture(std::move(picture), source);
}
