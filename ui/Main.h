// The main window: the menu, the picture in a scroll area, the status bar,
// and the image document with the commands that change it.
#pragma once

#include "core/Bmp.h"
#include "ui/Platform.h"

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

// The picture of the image, upright, as the window shows it: pixel for pixel
// the buffer (byte 2 red, byte 1 green, byte 0 blue; buffer row 0 at the
// bottom), without padding.
QImage PresentImage(const ImageDocument& doc);

// Shows a picture at 1:1 and takes its size.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    void SetPicture(QImage picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm();

    // Components, in the order of the window's design.
    QScrollArea* ScrollBox = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel = nullptr;   // panel 0 of the status bar
    QMenuBar* MainMenu = nullptr;
    QMenu* N1 = nullptr;             // "Файл"
    QAction* N2 = nullptr;           // "Открыть..."
    QAction* N3 = nullptr;           // separator
    QAction* N4 = nullptr;           // "Выход"
    TOpenDialog OpenDialog;
    ImageView* Image = nullptr;
    QAction* N5 = nullptr;           // "Сохранить"
    QAction* N6 = nullptr;           // "Сохранить как..."
    TSaveDialog SaveDialog;
    QAction* N7 = nullptr;           // "Создать..."
    QMenu* N8 = nullptr;             // "Рисунок"
    QAction* N9 = nullptr;           // "Инвертировать цвета"
    QAction* N10 = nullptr;          // "Очистить..."
    QAction* N11 = nullptr;          // "Масштабировать..."
    QAction* N12 = nullptr;          // "Отразить слева на право"
    QAction* N13 = nullptr;          // "Отразить сверху вниз"
    QAction* N14 = nullptr;          // "Повернуть..."
    QMenu* N15 = nullptr;            // "Преобразования"
    QAction* N16 = nullptr;          // "Яркость/контраст..."
    TColorDialog ColorDialog;
    QMenu* N17 = nullptr;            // "Фильтры"
    QAction* N18 = nullptr;          // "Размытие"
    QAction* N19 = nullptr;          // "Пользовательский фильтр..."

    // The image document.
    ImageDocument Doc;

    // Makes the blank 256 x 256 white start-up image.
    void FormCreate();

    // Presentation: the picture, the size in the status bar, the name in
    // the caption. Whoever changes the document calls the ones whose subject
    // changed.
    void ShowImage();
    void UpdateStatusBar();
    void UpdateCaption();

    // A blank image, presented.
    void NewImage(int32_t width, int32_t height, TColor colour);

    // Load and save with their messages; on failure the document, the
    // window and the flags are as before.
    void LoadFile(const QString& fileName);
    void SaveFile(const QString& fileName);

    // Shows the message of a failed load or save in an error box.
    static void ShowFileError(BmpError error);

    // Command handlers, added with the commands they run.
    // File commands.
    // The one check of typed image sizes: both texts are converted before
    // any range check (width keeps its converted value when only the height
    // text fails), each must lie in 1..MaxImageSide. A failure is shown in a
    // message box ("Ошибка"; error icon for a text that is not an integer,
    // warning icon for a value out of range) and gives false.
    static bool CheckSize(const QString& widthText, const QString& heightText, int32_t& width, int32_t& height);
    // Asks whether unsaved changes are to be saved, when there are any.
    // True lets the caller discard the image: the image was unchanged, the
    // answer was No, or it was Yes and the save succeeded. False after
    // Cancel and after a Yes whose save did not happen.
    bool QuerySave();
    void N7Click(QObject* Sender);   // New
    void N2Click(QObject* Sender);   // Open
    void N5Click(QObject* Sender);   // Save
    void N6Click(QObject* Sender);   // Save as
    void N4Click(QObject* Sender);   // Exit: closes the window
    // Runs for every attempt to close the window.
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    // Every close (Exit, Alt+F4, the close box, the system menu) passes
    // through FormCloseQuery.
    void closeEvent(QCloseEvent* event) override;

    // Fill and invert, mirroring, scaling.
    void N9Click(QObject* Sender);    // "Инвертировать цвета"
    void N10Click(QObject* Sender);   // "Очистить...": fill with a colour chosen in ColorDialog
    void N11Click(QObject* Sender);   // "Масштабировать...": scale to the size typed in ScaleDlg
    void N12Click(QObject* Sender);   // "Отразить слева на право"
    void N13Click(QObject* Sender);   // "Отразить сверху вниз"

    // Rotation.
    void N14Click(QObject* Sender);   // "Повернуть..."

    // Tone curve.
    void N16Click(QObject* Sender);   // "Яркость/контраст..."

    // Blur and convolution filter.
    void N18Click(QObject* Sender);   // "Размытие"
    void N19Click(QObject* Sender);   // "Пользовательский фильтр..."

    // Runs a command so that nothing it throws escapes into the event loop:
    // an exception is shown in an error box.
    void RunCommand(const std::function<void()>& command);

protected:
    // Binds a menu item to a handler run as a command.
    void Bind(QAction* item, void (TMainForm::*handler)(QObject*));
};

extern TMainForm* MainForm;
