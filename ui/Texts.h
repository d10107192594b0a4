// The words of the window and its dialogs, as UTF-8: menu items, window and
// dialog captions, control captions, the status line, the file filter, and
// the names assistive technology reads out.
// The messages shown in message boxes live with the error codes in
// core/Messages.h.
#pragma once

#include <QString>

// A UTF-8 text as a QString.
inline QString uiText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

namespace uitext {

// The main window.
inline constexpr const char* CaptionSeparator = " - ";   // between the file name and the program's title
inline constexpr const char* StatusSize = "Ширина: %1, Высота: %2";
// Beside the status line while the picture is not shown at 1:1.
inline constexpr const char* ZoomLevel = "Масштаб: %1 %";
// Beside the status line while there is a selection: its left column and
// top row, counted from the top left corner of the picture, its width and
// its height.
inline constexpr const char* SelectionStatus = "Выделение: %1, %2 — %3 × %4";
// Beside the status line while the mouse is over the picture: the pixel's
// column and row from the top left corner, its red, green and blue, and the
// same as one hexadecimal number.
inline constexpr const char* PointedPixel = "Пиксель: %1, %2 — R: %3, G: %4, B: %5 (#%6)";
inline constexpr const char* FileFilter = "Файлы Windows Bitmap (*.bmp)|*.bmp|Все файлы (*.*)|*.*";
inline constexpr const char* FileDefaultExt = "*.bmp";
// The titles of the open and save dialogs (the desktop's own dialogs show
// none of their own).
inline constexpr const char* OpenDialogTitle = "Открыть";
inline constexpr const char* SaveDialogTitle = "Сохранить как";

inline constexpr const char* FileMenu = "Файл";
inline constexpr const char* NewAction = "Создать...";
inline constexpr const char* OpenAction = "Открыть...";
inline constexpr const char* SaveAction = "Сохранить";
inline constexpr const char* SaveAsAction = "Сохранить как...";
inline constexpr const char* ExitAction = "Выход";
inline constexpr const char* ImageMenu = "Рисунок";
inline constexpr const char* InvertAction = "Инвертировать цвета";
inline constexpr const char* FillAction = "Очистить...";
inline constexpr const char* ScaleAction = "Масштабировать...";
inline constexpr const char* MirrorLeftRightAction = "Отразить слева на право";
inline constexpr const char* MirrorTopBottomAction = "Отразить сверху вниз";
inline constexpr const char* RotateAction = "Повернуть...";
inline constexpr const char* ToneMenu = "Преобразования";
inline constexpr const char* BrightnessContrastAction = "Яркость/контраст...";
inline constexpr const char* FiltersMenu = "Фильтры";
inline constexpr const char* BlurAction = "Размытие";
inline constexpr const char* CustomFilterAction = "Пользовательский фильтр...";

// The context menu on the picture.
inline constexpr const char* UndoItem = "Отменить";
inline constexpr const char* RedoItem = "Повторить";
inline constexpr const char* CopyItem = "Копировать";
inline constexpr const char* PasteItem = "Вставить";
inline constexpr const char* SelectAllItem = "Выделить всё";
inline constexpr const char* RemoveSelectionItem = "Снять выделение";
inline constexpr const char* CropItem = "Обрезать по выделению";
inline constexpr const char* ZoomInItem = "Увеличить";
inline constexpr const char* ZoomOutItem = "Уменьшить";
inline constexpr const char* ActualSizeItem = "Исходный размер (1:1)";
inline constexpr const char* ZoomToFitItem = "По размеру окна";

// Buttons every dialog has.
inline constexpr const char* Ok = "OK";
inline constexpr const char* Cancel = "Отмена";

// The new-image dialog.
inline constexpr const char* NewImageTitle = "Создание нового изображения";
inline constexpr const char* NewWidthLabel = "Размер по горизонтали:";
inline constexpr const char* NewHeightLabel = "Размер по вертикали:";
inline constexpr const char* BackgroundLabel = "Цвет фона:";
inline constexpr const char* DefaultSide = "256";

// The scale dialog.
inline constexpr const char* ScaleTitle = "Масштабирование изображения";
inline constexpr const char* ScaleWidthLabel = "Новое значение ширины:";
inline constexpr const char* ScaleHeightLabel = "Новое значение высоты:";

// The rotate dialog.
inline constexpr const char* RotateTitle = "Поворот изображения";
inline constexpr const char* AngleLabel = "Угол поворота:";
inline constexpr const char* Clockwise90 = "90 по часовой";
inline constexpr const char* CounterClockwise90 = "90 против часовой";
inline constexpr const char* HalfTurn = "180";
inline constexpr const char* AnyAngle = "Произвольный:";
inline constexpr const char* ResizeCanvas = "Изменять размеры изображения";

// The brightness and contrast dialog.
inline constexpr const char* BrightnessTitle = "Яркость/контраст";
inline constexpr const char* ChannelsGroup = "Каналы";
inline constexpr const char* RedChannel = "R (красный)";
inline constexpr const char* GreenChannel = "G (зелёный)";
inline constexpr const char* BlueChannel = "B (синий)";
inline constexpr const char* AllChannels = "RGB (все)";
inline constexpr const char* CurveLabel = "Функция преобразования:";
inline constexpr const char* BrightnessLabel = "Яркость:";
inline constexpr const char* ContrastLabel = "Контраст:";

// The filter kernel dialog.
inline constexpr const char* FilterTitle = "Пользовательский фильтр";
inline constexpr const char* CoefficientsLabel = "Коэффициенты фильтра:";
inline constexpr const char* Normalize = "Нормализовать";
inline constexpr const char* KernelSizeGroup = "Размер фильтра";
inline constexpr const char* Kernel3 = "3 x 3";
inline constexpr const char* Kernel5 = "5 x 5";
inline constexpr const char* Kernel7 = "7 x 7";
inline constexpr const char* PresetGroup = "Стандартные фильтры";
inline constexpr const char* IdentityPreset = "Единичный";
inline constexpr const char* BlurPreset = "Размытие";
inline constexpr const char* SharpenPreset = "Резкость";

// Names and descriptions for assistive technology (screen readers); never
// shown. A control with a caption beside it takes the caption as its name.
inline constexpr const char* PictureName = "Изображение";
inline constexpr const char* PictureSize = "%1 × %2";   // width, height
inline constexpr const char* ColorSwatchName = "Цвет фона";
inline constexpr const char* SwatchColour = "Красный %1, зелёный %2, синий %3";
inline constexpr const char* ToneGraphName = "График функции преобразования";
inline constexpr const char* BrightnessSliderName = "Яркость";
inline constexpr const char* ContrastSliderName = "Контраст";
inline constexpr const char* CoefficientGridName = "Коэффициенты фильтра";

}  // namespace uitext

// The status line's text for a picture of width x height pixels.
inline QString statusSizeText(int width, int height)
{
    return uiText(uitext::StatusSize).arg(width).arg(height);
}
