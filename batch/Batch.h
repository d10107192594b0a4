// bmpedit-batch: the editor's operations from the command line.
//
//   bmpedit-batch [OPTIONS] SOURCE TARGET
//
// SOURCE is a BMP path or new:W,H[,RRGGBB]; TARGET is the BMP file to write.
// Options are operations applied in the order given; "--" ends them, and
// every argument after it is SOURCE or TARGET. Every argument is
// checked before anything is read or written.
#pragma once

#include "core/Document.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace batch {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;   // a load, an operation or a save failed
constexpr int ExitUsage = 2;    // the arguments are wrong; nothing was written

// One operation ready to run on the image, with the background that
// rotations give the pixels they uncover (white, or the colour of a new
// source, until --background sets it). It returns the editor's own message
// when it refuses to run (the image is then as it was), or an empty string.
using Step = std::function<std::string(Image& image, RgbColor& background)>;

struct Option {
    const char* Name;        // "--invert"
    const char* ValueName;   // "RRGGBB", or nullptr for an option without a value
    std::string Help;
    // Checks the value and makes the step; on a bad value returns nothing
    // and sets error to a message that says what is wrong.
    std::function<std::optional<Step>(const std::string& value, std::string& error)> Make;
};

// The options in the order --help lists them.
const std::vector<Option>& Options();

// Parsing helpers shared by the options.
std::optional<RgbColor> ParseColorHex(const std::string& text);   // RRGGBB -> 0x00BBGGRR
std::vector<std::string> SplitList(const std::string& text, char separator);
// Reads a width and a height as the editor's size dialogs check them. On a
// text that is no integer, error becomes syntaxHelp; on a size outside
// 1..MaxImageSide it names the side.
bool ParseSize(const std::string& widthText, const std::string& heightText, PixelSize& size,
               const char* syntaxHelp, std::string& error);

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace batch
