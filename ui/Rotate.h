// The rotate dialog: a quarter turn either way, a half turn, or an angle
// typed in degrees, and whether the canvas grows to hold the turned image.
// Created once and kept; nothing is reset between showings.
#pragma once

#include "ui/Platform.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TRotateDlg : public TForm {
    Q_OBJECT
public:
    explicit TRotateDlg(QWidget* parent = nullptr);

    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;            // "Угол поворота:"
    QRadioButton* RadioButton1 = nullptr;   // "90 по часовой"
    QRadioButton* RadioButton2 = nullptr;   // "90 против часовой"
    QRadioButton* RadioButton3 = nullptr;   // "180"
    QRadioButton* RadioButton4 = nullptr;   // "Произвольный:"
    QLineEdit* Angle = nullptr;
    QCheckBox* Resize = nullptr;         // "Изменять размеры изображения"

    // The angle in degrees (positive turns the picture clockwise on screen)
    // and the state of Resize, both from the last accepted OK; read only
    // after mrOk. A typed angle rejected by its range is left in RotateAngle
    // all the same (unless it lay beyond single precision), and nothing reads
    // it.
    float RotateAngle = 0;
    bool ResizeImage = false;

    // OK (also Enter): "90 по часовой" gives +90, "90 против часовой" -90,
    // "180" 180; "Произвольный:" reads Angle with the locale's decimal
    // separator and checks it (-360..+360), showing an error and keeping the
    // dialog open when it fails. Otherwise stores ResizeImage and ends the
    // dialog with mrOk.
    void OKBtnClick(QObject* Sender);
};

extern TRotateDlg* RotateDlg;
