// The scale dialog: the new width and height for the Scale command, which
// gives it the current size before every showing.
#pragma once

#include "ui/SizeDialog.h"

class ScaleDialog : public SizeDialog {
    Q_OBJECT
public:
    explicit ScaleDialog(QWidget* parent = nullptr);

    // Writes size into the edit boxes, whatever was typed last time.
    void setCurrentSize(PixelSize size);
};
