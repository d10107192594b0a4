// The new-image dialog: a width, a height and a background colour for the
// New command. Created once and kept; nothing is reset between showings, so
// the texts and the colour stay as the user left them, also after Cancel or
// a rejected OK.
#pragma once

#include "core/EditSession.h"
#include "ui/SizeDialog.h"

#include <QWidget>

// A rectangle filled with its colour and outlined in black. A press of any
// mouse button anywhere on it, or of Space, Enter or Return while it has the
// keyboard focus (it takes it by Tab and by a click), is reported by
// pressed(); with the focus it shows a dotted frame inside its outline.
// Assistive technology reads it as the background colour, with its red,
// green and blue levels.
class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    RgbColor color() const { return color_; }
    void setColor(RgbColor colour);

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RgbColor color_ = 0xFFFFFF;
};

class NewImageDialog : public SizeDialog {
    Q_OBJECT
public:
    explicit NewImageDialog(QWidget* parent = nullptr);

    // The size and the swatch colour at the last accepted OK; read only
    // after ModalResult::Ok.
    NewImageSettings settings() const { return {imageSize(), background_}; }

protected:
    void okClicked() override;

private:
    // Any button, anywhere on the swatch: lets the user pick its colour.
    void chooseBackground();

    ColorSwatch* swatch_ = nullptr;
    RgbColor background_ = 0;
};
