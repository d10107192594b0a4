// The two dialogs that ask for an image size, new image and scale: a width
// and a height typed into edit boxes, checked when OK is pressed.
#pragma once

#include "core/Document.h"
#include "ui/ModalDialog.h"

#include <optional>

class QLabel;
class QLineEdit;

// The size check of typed texts: both are converted before any range check,
// each must lie in 1..MaxImageSide. A failure is shown in a message box
// (error icon for a text that is not an integer, warning icon for a value
// out of range) and gives nothing.
std::optional<PixelSize> readImageSize(const QString& widthText, const QString& heightText);

class SizeDialog : public ModalDialog {
    Q_OBJECT
public:
    // The size accepted by the last OK; read only after ModalResult::Ok.
    PixelSize imageSize() const { return size_; }

protected:
    explicit SizeDialog(QWidget* parent);

    // The frame, OK and Cancel, and the two captioned edit boxes, their
    // left edge at editLeft; the dialog then places them with fitDesign().
    void addSizeFields(int bevelHeight, const char* widthCaption, const char* heightCaption, int editLeft,
                       int editWidth);

    // OK: closes with ModalResult::Ok when the typed size passes the check;
    // otherwise the check has shown its message and the dialog stays open.
    virtual void okClicked();

    // Checks the typed size; on success keeps it and gives true.
    bool acceptTypedSize();

    QLineEdit* widthEdit() const { return widthEdit_; }
    QLineEdit* heightEdit() const { return heightEdit_; }

private:
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    PixelSize size_;
};
