// The new-image dialog: a width, a height and a background colour for the
// New command. Created once and kept; nothing is reset between showings, so
// the texts, the swatch colour and the colour dialog's colour stay as the
// user left them, also after Cancel or a rejected OK.
#pragma once

#include "ui/Platform.h"

#include <QWidget>

#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// A rectangle filled with its brush colour and outlined in black. A press of
// any mouse button anywhere on it is reported by MouseDown.
class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor colour);

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TColor brushColor_ = 0xFFFFFF;
};

class TNewImgDlg : public TForm {
    Q_OBJECT
public:
    explicit TNewImgDlg(QWidget* parent = nullptr);

    // Components, in the order of the design.
    QPushButton* OKBtn = nullptr;        // default button (Enter)
    QPushButton* CancelBtn = nullptr;    // cancel button (Esc): mrCancel
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* WidthEdit = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* HeightEdit = nullptr;
    QLabel* Label3 = nullptr;
    ColorSwatch* ColorShape = nullptr;
    TColorDialog ColorDialog;            // white at creation

    // Read by the New command after mrOk only.
    int32_t NewWidth = 0;     // width accepted by the last OK
    int32_t NewHeight = 0;    // height accepted by the last OK
    TColor NewColor = 0;      // swatch colour at the last accepted OK

    // Closes with mrOk when the typed size passes the size check; otherwise
    // the check has shown its message and the dialog stays open.
    void OKBtnClick(QObject* Sender);
    // Any button, anywhere on the swatch: lets the user pick its colour.
    void ColorShapeMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
};

extern TNewImgDlg* NewImgDlg;
