// The rotate dialog: a quarter turn either way, a half turn, or an angle
// typed in degrees, and whether the canvas grows to hold the turned image.
// Created once and kept; nothing is reset between showings.
#pragma once

#include "core/Checked.h"
#include "ops/Rotate.h"
#include "ui/ModalDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class RotateDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit RotateDialog(QWidget* parent = nullptr);

    // The choice at the last accepted OK; read only after ModalResult::Ok.
    RotateSettings settings() const { return settings_; }
    // What OK would accept now, read without a message; while the typed
    // angle would be refused, the message OK would show.
    Checked<RotateSettings> currentSettings() const;
    // The colour the settings give the pixels the turned picture does not
    // cover; the command sets it before each showing.
    void setBackground(RgbColor colour) { background_ = colour; }

signals:
    // A choice, the typed angle or the resize box changed. Read
    // currentSettings() for the new settings.
    void settingsChanged();

private:
    // OK (also Enter): "90 по часовой" gives +90, "90 против часовой" -90,
    // "180" 180; "Произвольный:" reads the typed angle with the locale's
    // decimal separator and checks it (-360..+360), showing the refusal of
    // currentSettings() and keeping the dialog open when it fails.
    void okClicked();

    QRadioButton* clockwise_ = nullptr;
    QRadioButton* counterClockwise_ = nullptr;
    QRadioButton* halfTurn_ = nullptr;
    QRadioButton* anyAngle_ = nullptr;
    QLineEdit* angleEdit_ = nullptr;
    QCheckBox* resizeBox_ = nullptr;
    RgbColor background_ = 0xFFFFFF;
    RotateSettings settings_;
};
