// Where the user last put the editor's windows, kept between runs: the main
// window's size, position and maximised state, and each dialog's position.
// A window with nothing kept for it, or with a record that cannot be read
// (a broken settings file, a position on no screen any more), keeps the
// placement it was made with.
#pragma once

#include <QString>

class QSettings;
class QWidget;

class WindowPlacement {
public:
    // Reads and writes settings, which must outlive this.
    explicit WindowPlacement(QSettings& settings) : settings_(settings) {}

    // Before the main window first shows, and once it has closed.
    void restoreMainWindow(QWidget& window);
    void rememberMainWindow(const QWidget& window);
    // Before a dialog's first showing in a run (its later showings keep
    // where it was), and after each of them. Dialogs are told apart by
    // their class.
    void restoreDialog(QWidget& dialog);
    void rememberDialog(const QWidget& dialog);

private:
    static QString dialogKey(const QWidget& dialog);

    QSettings& settings_;
};
