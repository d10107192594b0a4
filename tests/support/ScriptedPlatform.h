// A platform backend for widget tests: every message box, modal form, file
// dialog and colour dialog is answered from a script and recorded. A call
// that the script did not expect is recorded in Unexpected and answered with
// a cancel.
#pragma once

#include "ui/Platform.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct ShownMessage {
    QString Text;
    QString Caption;
    int Flags = 0;
};

class ScriptedPlatform : public PlatformBackend {
public:
    ScriptedPlatform();
    ~ScriptedPlatform() override;

    // Answers to message boxes, in order; an OK-only box needs none.
    std::deque<int> MessageAnswers;
    std::vector<ShownMessage> Messages;

    // Modal showings: each entry acts on the form (sets fields, calls its
    // handlers) and returns the modal result to report when the form did
    // not set one itself.
    std::deque<std::function<int(TForm&)>> Forms;
    std::vector<TForm*> ShownForms;

    // Open and save dialogs: a path, or nothing for Cancel.
    std::deque<std::optional<QString>> OpenNames;
    std::deque<std::optional<QString>> SaveNames;
    std::vector<QString> ProposedSaveNames;   // FileName each save dialog opened with

    // Colour dialogs: a colour, or nothing for Cancel.
    std::deque<std::optional<TColor>> Colors;
    std::vector<TColor> InitialColors;        // colour each colour dialog opened with

    QStringList Unexpected;

    int MessageBox(const QString& text, const QString& caption, int flags) override;
    int ShowModal(TForm& form) override;
    std::optional<QString> OpenFileName(const TOpenDialog& dialog, QWidget* owner) override;
    std::optional<QString> SaveFileName(const TSaveDialog& dialog, QWidget* owner) override;
    std::optional<TColor> ChooseColor(TColor initial, QWidget* owner) override;
};

// Creates the editor's forms for one test and destroys them after it.
struct FormsFixture {
    FormsFixture();
    ~FormsFixture();
};
