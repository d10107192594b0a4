// The scale dialog: the new width and height for the Scale command, which
// writes the current size into the edit boxes before every showing.
#pragma once

#include "ui/Platform.h"

#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TScaleDlg : public TForm {
    Q_OBJECT
public:
    explicit TScaleDlg(QWidget* parent = nullptr);

    // Components, in the order of the design.
    QPushButton* OKBtn = nullptr;        // default button (Enter)
    QPushButton* CancelBtn = nullptr;    // cancel button (Esc): mrCancel
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* WidthEdit = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* HeightEdit = nullptr;

    // The size accepted by the last OK, read by the command after mrOk only.
    int32_t NewWidth = 0;
    int32_t NewHeight = 0;

    // Closes with mrOk when the typed size passes the size check; otherwise
    // the check has shown its message and the dialog stays open.
    void OKBtnClick(QObject* Sender);
};

extern TScaleDlg* ScaleDlg;
