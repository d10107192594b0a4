// The rotate dialog: a quarter turn either way, a half turn, or an angle
// typed in degrees, and whether the canvas grows to hold the turned image.
// Created once and kept; nothing is reset between showings.
#pragma once

#include "ui/ModalDialog.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

struct RotateSettings {
    float angle = 0;       // degrees; positive turns the picture clockwise on screen
    bool resize = false;   // the canvas grows to hold the turned image
};

class RotateDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit RotateDialog(QWidget* parent = nullptr);

    // The choice at the last accepted OK; read only after ModalResult::Ok.
    RotateSettings settings() const { return settings_; }
    // What OK would accept now, read without a message; nothing while the
    // typed angle would be refused.
    std::optional<RotateSettings> currentSettings() const;

signals:
    // A choice, the typed angle or the resize box changed. Read
    // currentSettings() for the new settings.
    void settingsChanged();

private:
    // OK (also Enter): "90 по часовой" gives +90, "90 против часовой" -90,
    // "180" 180; "Произвольный:" reads the typed angle with the locale's
    // decimal separator and checks it (-360..+360), showing an error and
    // keeping the dialog open when it fails.
    void okClicked();

    QRadioButton* clockwise_ = nullptr;
    QRadioButton* counterClockwise_ = nullptr;
    QRadioButton* halfTurn_ = nullptr;
    QRadioButton* anyAngle_ = nullptr;
    QLineEdit* angleEdit_ = nullptr;
    QCheckBox* resizeBox_ = nullptr;
    RotateSettings settings_;
};
