#include "ui/ScaleDialog.h"

#include "ui/Texts.h"

#include <QLineEdit>

ScaleDialog::ScaleDialog(QWidget* parent) : SizeDialog(parent)
{
    setWindowTitle(uiText(uitext::ScaleTitle));
    addSizeFields(1182, 310, 262, uitext::ScaleWidthLabel, uitext::ScaleHeightLabel, 516, 324);
}

void ScaleDialog::setCurrentSize(ImageSize size)
{
    widthEdit()->setText(QString::number(size.width));
    heightEdit()->setText(QString::number(size.height));
}
