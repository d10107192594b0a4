// The user-visible messages of the editor, in one place, as UTF-8. The
// window shows them in message boxes; bmpedit-batch prints them.
#pragma once

#include "core/Bmp.h"
#include "core/Document.h"

namespace msg {

// The texts below write the largest side out; they must change with it.
static_assert(MaxImageSide == 2048, "the size messages name 2048 as the largest side");

inline constexpr const char* Error = "Ошибка";                 // caption of every error box
inline constexpr const char* Warning = "Предупреждение";       // caption of the unsaved-changes question
inline constexpr const char* AppTitle = "Редактор изображений";

inline constexpr const char* CannotOpen = "Невозможно открыть файл";
inline constexpr const char* BadFormat = "Неверный формат файла";
inline constexpr const char* Unsupported = "Данный формат не поддерживается";
inline constexpr const char* TooLarge = "Размеры изображения не должны превышать 2048 x 2048";
inline constexpr const char* CannotWrite = "Невозможно записать файл";
inline constexpr const char* OutOfMemory = "Недостаточно памяти для изображения";
inline constexpr const char* UnknownError = "Неизвестная ошибка";

// The size check of the new-image and scale dialogs.
inline constexpr const char* SizeNotInteger = "Значение ширины и высоты должно быть целым числом";
inline constexpr const char* WidthRange = "Значение ширины должно быть в пределах от 1 до 2048";
inline constexpr const char* HeightRange = "Значение высоты должно быть в пределах от 1 до 2048";

// The rotate dialog and the rotation.
inline constexpr const char* AngleNotReal = "Значение угла поворота должно быть вещественным числом";
inline constexpr const char* AngleRange = "Значение угла поворота должно быть в пределах от -360 до +360";
inline constexpr const char* RotateTooLarge =
    "Невозможно выполнить поворот, так как размеры конечного изображения превышают 2048 x 2048";

// The filter dialog, on Enter in a cell that holds no number.
inline constexpr const char* CoefficientNotNumber = "Значение коэффициента должно быть целым числом";

// The unsaved-changes question; %1 stands for the file name.
inline constexpr const char* SaveChanges = "Сохранить изменения в файле \"%1\"?";

// The question at start about a picture that an editor no longer running
// left unsaved; %1 stands for its file name.
inline constexpr const char* RecoverUnsaved = "Восстановить несохранённое изображение \"%1\"?";

}  // namespace msg

// The message for a load or save error (empty for BmpError::None).
inline const char* MessageText(BmpError error)
{
    switch (error) {
    case BmpError::None: return "";
    case BmpError::CannotOpen: return msg::CannotOpen;
    case BmpError::BadFormat: return msg::BadFormat;
    case BmpError::Unsupported: return msg::Unsupported;
    case BmpError::TooLarge: return msg::TooLarge;
    case BmpError::OutOfMemory: return msg::OutOfMemory;
    case BmpError::CannotWrite: return msg::CannotWrite;
    }
    return "";
}
