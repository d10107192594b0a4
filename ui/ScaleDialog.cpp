/*
 * Puts the shared size fields under the scale captions, and fills them with the size it is given,
 * so they show that width and height.
 */
#include "ui/ScaleDialog.h"

#include "ui/Texts.h"

#include <QLineEdit>

ScaleDialog::ScaleDialog(QWidget* parent) : SizeDialog(parent)
{
    setWindowTitle(uiText(uitext::ScaleTitle));
    addSizeFields(262, uitext::ScaleWidthLabel, uitext::ScaleHeightLabel, 516, 324);
    fitDesign(1182, 310);
}

void ScaleDialog::setCurrentSize(PixelSize size)
{
    widthEdit()->setText(QString::number(size.Width));
    heightEdit()->setText(QString::number(size.Height));
}
