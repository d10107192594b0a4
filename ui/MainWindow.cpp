/*
 * Builds the main window and routes every change of its document through one path. The constructor
 * sets up the scroll area with its view, a status bar of five labels, the menus, the dialogs and
 * the live preview, then creates the 256 x 256 white start-up image. setDocument and createImage
 * hand the session a callback that fills a Presentation (the picture at the area's zoom and the
 * size text). Once the session call returns, present shows that Presentation, and the caption and
 * sessionChanged follow. loadFile and saveFile report a failure in an error box and change
 * nothing. On success they remember the file's folder for the next dialog.
 */
#include "ui/MainWindow.h"

#include "core/Bmp.h"
#include "core/Messages.h"
#include "ui/BrightnessDialog.h"
#include "ui/BusyCursor.h"
#include "ui/CommandGuard.h"
#include "ui/FileNames.h"
#include "ui/FilterDialog.h"
#include "ui/DesignUnits.h"
#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/LivePreview.h"
#include "ui/NewImageDialog.h"
#include "ui/RecoveryKeeper.h"
#include "ui/RotateDialog.h"
#include "ui/ScaleDialog.h"
#include "ui/Texts.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace {

// The start-up image is StartSide pixels square, filled with White.
constexpr RgbColor White = 0xFFFFFF;
constexpr int32_t StartSide = 256;
// The scroll area's colour shown right of and below the start-up picture,
// in design units.
constexpr int StartMargin = 96;

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    const int dpi = logicalDpiX();
    // Lengths are written for DesignDpi and scaled to the screen's logical DPI with integer
    // division; at twice DesignDpi, 100 becomes 200.
    auto scaled = [dpi](int length) { return length * dpi / DesignDpi; };

    setWindowIcon(QIcon(QStringLiteral(":/icons/io.github.bmpedit.BmpEdit.svg")));
    setAcceptDrops(true);

    area_ = new ImageArea(this);
    area_->setObjectName(QStringLiteral("scrollArea"));
    setCentralWidget(area_);
    view_ = area_->view();
    // The area's zoom, selection and pointed pixel each drive one status label.
    connect(area_, &ImageArea::zoomChanged, this, &MainWindow::showZoom);
    connect(area_, &ImageArea::selectionChanged, this, &MainWindow::showSelection);
    connect(area_, &ImageArea::pointedPixelChanged, this, &MainWindow::showPointedPixel);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    statusLabel_ = new QLabel(status);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setMinimumWidth(scaled(100));
    status->addWidget(statusLabel_, 1);
    // The second panel, while a dialog's settings would be refused. Its
    // text is as long as a message's, and is cut rather than widen the
    // window.
    refusalLabel_ = new QLabel(status);
    refusalLabel_->setObjectName(QStringLiteral("refusalLabel"));
    refusalLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stretch 3 against the status label's 1, so while both show the refusal panel gets three
    // quarters of the spare width.
    status->addWidget(refusalLabel_, 3);
    refusalLabel_->hide();
    selectionLabel_ = new QLabel(status);
    selectionLabel_->setObjectName(QStringLiteral("selectionLabel"));
    selectionLabel_->setMinimumWidth(1);
    // Permanent panels sit at the right end in the order added (selection, pixel, zoom), and each
    // starts hidden.
    status->addPermanentWidget(selectionLabel_);
    selectionLabel_->hide();
    pixelLabel_ = new QLabel(status);
    pixelLabel_->setObjectName(QStringLiteral("pixelLabel"));
    // In a narrow window the text is cut rather than the window widened.
    pixelLabel_->setMinimumWidth(1);
    status->addPermanentWidget(pixelLabel_);
    pixelLabel_->hide();
    zoomLabel_ = new QLabel(status);
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
    status->addPermanentWidget(zoomLabel_);
    zoomLabel_->hide();
    setStatusBar(status);

    createMenus();
    createShortcuts();

    newImageDialog_ = new NewImageDialog(this);
    scaleDialog_ = new ScaleDialog(this);
    rotateDialog_ = new RotateDialog(this);
    brightnessDialog_ = new BrightnessDialog(this);
    filterDialog_ = new FilterDialog(this);
    // The preview reads the session's document and writes into the area and the status label; its
    // refusals reach the second panel through showRefusal.
    preview_ = new LivePreview(session_.Document(), area_, statusLabel_, this);
    preview_->setObjectName(QStringLiteral("livePreview"));
    connect(preview_, &LivePreview::refusalChanged, this, &MainWindow::showRefusal);

    // Centred on the screen.
    resize(startSize(QSize(scaled(1088), scaled(772))));
    // Without a primary screen the window keeps the position the platform gives it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    // This comes last because presenting uses the view, the status label and the area, which must
    // already exist.
    createImage({{StartSide, StartSide}, White});
}

MainWindow::~MainWindow()
{
    // The preview's worker reads the document: it ends first. The recovery
    // keeper looks at the session: it goes, removing its copy, before the
    // session does.
    delete preview_;
    delete recovery_;
}

QSize MainWindow::startSize(QSize designSize) const
{
    // At DesignDpi with a 1-pixel frame the needed width is 256 + 96 + 2 = 354; each side takes
    // the larger of design and needed, then the screen's available size caps it.
    const int margin = StartMargin * logicalDpiX() / DesignDpi;
    const int frame = 2 * area_->frameWidth();
    const QSize needed(StartSide + margin + frame, StartSide + margin + frame + menuBar()->sizeHint().height() +
                                                       statusBar()->sizeHint().height());
    QSize size = designSize.expandedTo(needed);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void MainWindow::createMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(uiText(uitext::FileMenu));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    addCommand(fileMenu, uitext::NewAction, "newAction", &MainWindow::newImage, Qt::CTRL | Qt::Key_N);
    addCommand(fileMenu, uitext::OpenAction, "openAction", &MainWindow::open, Qt::CTRL | Qt::Key_O);
    addCommand(fileMenu, uitext::SaveAction, "saveAction", &MainWindow::save, Qt::CTRL | Qt::Key_S);
    addCommand(fileMenu, uitext::SaveAsAction, "saveAsAction", &MainWindow::saveAs);
    fileMenu->addSeparator();
    // Closing asks its question itself, guarded in closeEvent.
    QAction* exitAction = fileMenu->addAction(uiText(uitext::ExitAction), this, &QWidget::close);
    exitAction->setObjectName(QStringLiteral("exitAction"));
    exitAction->setShortcut(Qt::ALT | Qt::Key_F4);

    QMenu* imageMenu = menuBar()->addMenu(uiText(uitext::ImageMenu));
    imageMenu->setObjectName(QStringLiteral("imageMenu"));
    addCommand(imageMenu, uitext::InvertAction, "invertAction", &MainWindow::invert, Qt::CTRL | Qt::Key_I);
    addCommand(imageMenu, uitext::FillAction, "fillAction", &MainWindow::fill);
    addCommand(imageMenu, uitext::ScaleAction, "scaleAction", &MainWindow::scale, Qt::CTRL | Qt::Key_M);
    addCommand(imageMenu, uitext::MirrorLeftRightAction, "mirrorLeftRightAction", &MainWindow::mirrorLeftRight);
    addCommand(imageMenu, uitext::MirrorTopBottomAction, "mirrorTopBottomAction", &MainWindow::mirrorTopBottom);
    addCommand(imageMenu, uitext::RotateAction, "rotateAction", &MainWindow::rotate, Qt::CTRL | Qt::Key_R);

    QMenu* toneMenu = menuBar()->addMenu(uiText(uitext::ToneMenu));
    toneMenu->setObjectName(QStringLiteral("toneMenu"));
    addCommand(toneMenu, uitext::BrightnessContrastAction, "brightnessContrastAction", &MainWindow::brightnessContrast,
               Qt::CTRL | Qt::Key_B);

    QMenu* filtersMenu = menuBar()->addMenu(uiText(uitext::FiltersMenu));
    filtersMenu->setObjectName(QStringLiteral("filtersMenu"));
    addCommand(filtersMenu, uitext::BlurAction, "blurAction", &MainWindow::blur);
    addCommand(filtersMenu, uitext::CustomFilterAction, "customFilterAction", &MainWindow::customFilter);
}

QAction* MainWindow::addCommand(QMenu* menu, const char* caption, const char* name, void (MainWindow::*slot)(),
                                const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(uiText(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // Every trigger runs the slot through runGuarded; a default QKeySequence leaves the item
    // without a shortcut.
    connect(action, &QAction::triggered, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
    return action;
}

const QImage& MainWindow::picture() const
{
    return view_->picture();
}

void MainWindow::setDocument(ImageDocument doc)
{
    Presentation next;
    // If Install throws, present is never reached and the window keeps showing the old picture.
    session_.Install(std::move(doc), preparing(next));
    present(std::move(next));
    updateCaption();
    sessionChanged();
}

void MainWindow::createImage(const NewImageSettings& settings)
{
    Presentation next;
    // Same order as setDocument: the session step with the picture prepared, then presentation,
    // caption and recovery.
    session_.NewImage(settings, preparing(next));
    present(std::move(next));
    updateCaption();
    sessionChanged();
}

MainWindow::Presentation MainWindow::prepare(const ImageDocument& doc) const
{
    // The picture is made at the area's current zoom; the status text gives the document's width
    // and height.
    return {presentAt(doc, area_->zoom(), false), statusSizeText(doc.Width(), doc.Height())};
}

EditSession::Prepare MainWindow::preparing(Presentation& presentation) const
{
    // The callback keeps a reference to presentation, so it must outlive the session call; both
    // callers keep it on the stack until present.
    return [this, &presentation](const ImageDocument& doc) { presentation = prepare(doc); };
}

void MainWindow::present(Presentation&& presentation, SelectionAfter selection)
{
    const QSize before = view_->pictureSize();
    // Made at the view's zoom, from the document, which stays as it is until
    // the next presentation: nothing is left to make.
    view_->setPicture(std::move(presentation.picture), &document());
    statusLabel_->setText(presentation.status);
    // With Removed the selection always goes; with KeptAtSameSize it stays only when the shown
    // size is unchanged, so an invert of a 256 x 256 image keeps it and a scale to 128 x 128 drops
    // it.
    if (selection == SelectionAfter::Removed || view_->pictureSize() != before)
        area_->removeSelection();
}

void MainWindow::updateCaption()
{
    // The caption is the displayed file name, the separator and the application title.
    setWindowTitle(displayFileName(document().FileName) + uiText(uitext::CaptionSeparator) +
                   uiText(msg::AppTitle));
}

bool MainWindow::loadFile(const std::string& fileName)
{
    // The file is read and its picture made before the document changes, so
    // that a failure anywhere leaves document and window as they were.
    ImageDocument loaded;
    BmpError error = BmpError::None;
    {
        // The busy cursor ends with this block, before any error box, so the message is answered
        // with the normal cursor.
        BusyCursor busy;
        error = LoadDocument(loaded, fileName);
        if (error == BmpError::None)
            setDocument(std::move(loaded));
    }
    if (error != BmpError::None) {
        messageBox(MessageText(error), msg::Error, MessageKind::Error);
        return false;
    }
    // The folder is remembered only after a successful load.
    lastFolder_ = folderForDialog(fileName);
    return true;
}

bool MainWindow::saveFile(const std::string& fileName)
{
    BmpError error = BmpError::None;
    {
        BusyCursor busy;
        // Saving only reads the document; the session learns of the save after success, so a
        // failed write keeps the old name and the changed mark.
        error = SaveDocument(document(), fileName);
    }
    if (error != BmpError::None) {
        messageBox(MessageText(error), msg::Error, MessageKind::Error);
        return false;
    }
    // From here the changed mark compares against this saved image and the document carries this
    // file name.
    session_.Saved(fileName);
    lastFolder_ = folderForDialog(fileName);
    updateCaption();
    sessionChanged();
    return true;
}
