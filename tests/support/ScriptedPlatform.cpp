#include "support/ScriptedPlatform.h"

#include "ui/Forms.h"

ScriptedPlatform::ScriptedPlatform()
{
    SetPlatform(this);
}

ScriptedPlatform::~ScriptedPlatform()
{
    SetPlatform(nullptr);
}

int ScriptedPlatform::MessageBox(const QString& text, const QString& caption, int flags)
{
    Messages.push_back({text, caption, flags});
    if ((flags & 0x0F) == MB_OK)
        return IDOK;
    if (MessageAnswers.empty()) {
        Unexpected << QStringLiteral("question: ") + text;
        return IDCANCEL;
    }
    const int answer = MessageAnswers.front();
    MessageAnswers.pop_front();
    return answer;
}

int ScriptedPlatform::ShowModal(TForm& form)
{
    ShownForms.push_back(&form);
    if (Forms.empty()) {
        Unexpected << QStringLiteral("form: ") + form.windowTitle();
        return mrCancel;
    }
    auto script = std::move(Forms.front());
    Forms.pop_front();
    const int reported = script(form);
    return form.ModalResult() != mrNone ? form.ModalResult() : reported;
}

std::optional<QString> ScriptedPlatform::OpenFileName(const TOpenDialog&, QWidget*)
{
    if (OpenNames.empty()) {
        Unexpected << QStringLiteral("open dialog");
        return std::nullopt;
    }
    const bool chosen = OpenNames.front().has_value();
    const QString name = chosen ? *OpenNames.front() : QString();
    OpenNames.pop_front();
    if (!chosen)
        return std::nullopt;
    return name;
}

std::optional<QString> ScriptedPlatform::SaveFileName(const TSaveDialog& dialog, QWidget*)
{
    ProposedSaveNames.push_back(dialog.FileName);
    if (SaveNames.empty()) {
        Unexpected << QStringLiteral("save dialog");
        return std::nullopt;
    }
    const bool chosen = SaveNames.front().has_value();
    const QString name = chosen ? *SaveNames.front() : QString();
    SaveNames.pop_front();
    if (!chosen)
        return std::nullopt;
    return name;
}

std::optional<TColor> ScriptedPlatform::ChooseColor(TColor initial, QWidget*)
{
    InitialColors.push_back(initial);
    if (Colors.empty()) {
        Unexpected << QStringLiteral("colour dialog");
        return std::nullopt;
    }
    auto colour = Colors.front();
    Colors.pop_front();
    return colour;
}

FormsFixture::FormsFixture()
{
    CreateForms();
}

FormsFixture::~FormsFixture()
{
    DestroyForms();
}
