/*
 * Serves dialogs that ask for a width and a height. addSizeFields creates OK/Cancel, a bevel and
 * the two labelled edits, and OK runs readImageSize on their texts. size_ changes only when both
 * texts pass the size check. The edits exist only after addSizeFields, so a subclass calls it
 * before the dialog is used.
 */
#include "ui/SizeDialog.h"

#include "core/Messages.h"
#include "core/SizeCheck.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int LabelLeft = 74;

}  // namespace

std::optional<PixelSize> readImageSize(const QString& widthText, const QString& heightText)
{
    PixelSize size;
    // Both texts are handed over as std::string. The width and height land in a local size that is
    // returned only when the check is Ok.
    const SizeCheck result = CheckSizeText(widthText.toStdString(), heightText.toStdString(), size.Width, size.Height);
    if (result == SizeCheck::Ok)
        return size;
    // The check's result picks a warning or an error box; either way no size comes back.
    messageBox(SizeCheckMessage(result), msg::Error,
               SizeCheckIsWarning(result) ? MessageKind::Warning : MessageKind::Error);
    return std::nullopt;
}

SizeDialog::SizeDialog(QWidget* parent) : ModalDialog(parent) {}

void SizeDialog::addSizeFields(int bevelHeight, const char* widthCaption, const char* heightCaption, int editLeft,
                               int editWidth)
{
    const QString widthText = uiText(widthCaption), heightText = uiText(heightCaption);
    addOkCancel(924, 24, 230, 78, 14);
    addBevel(24, 24, 866, bevelHeight);
    auto* widthLabel = new QLabel(widthText, this);
    // Each label is placed 12 design units below the top of its edit box (86 against 74, 184
    // against 172).
    place(widthLabel, LabelLeft, 86);
    widthEdit_ = new QLineEdit(this);
    widthEdit_->setObjectName(QStringLiteral("widthEdit"));
    widthLabel->setBuddy(widthEdit_);
    place(widthEdit_, editLeft, 74, editWidth, 56);
    auto* heightLabel = new QLabel(heightText, this);
    place(heightLabel, LabelLeft, 184);
    heightEdit_ = new QLineEdit(this);
    heightEdit_->setObjectName(QStringLiteral("heightEdit"));
    heightLabel->setBuddy(heightEdit_);
    place(heightEdit_, editLeft, 172, editWidth, 56);
    setTabChain({okButton(), cancelButton(), widthEdit_, heightEdit_});
    connect(okButton(), &QPushButton::clicked, this, &SizeDialog::okClicked);
}

void SizeDialog::okClicked()
{
    if (acceptTypedSize())
        setModalResult(ModalResult::Ok);
}

bool SizeDialog::acceptTypedSize()
{
    const std::optional<PixelSize> typed = readImageSize(widthEdit_->text(), heightEdit_->text());
    // A refused size leaves size_ at the size of the last accepted OK.
    if (typed)
        size_ = *typed;
    return typed.has_value();
}
