/*
 * Reads the bmpedit-batch arguments into a list of steps plus a source and a target, then loads or
 * makes the picture, runs the steps in order and saves it. Run walks the arguments once, and each
 * option it finds in Options() makes its Step straight away. A bad value or a bad source therefore
 * ends the run with ExitUsage before any file is read or written. Execute then passes every step
 * the same document and one background colour, which --background steps set and rotation steps
 * read. The parsing helpers here are shared with the option files.
 */
#include "batch/Batch.h"

#include "core/Bmp.h"
#include "core/EditSession.h"
#include "core/Messages.h"
#include "core/SizeCheck.h"

#include "Version.h"

#include <cstdio>
#include <ostream>
#include <string_view>

namespace batch {

namespace {

// Path is filled only for a file source and Blank only for new:. When new: gives no colour,
// Blank.Background keeps the default that NewImageSettings gives it.
struct Source {
    bool IsNew = false;        // new:W,H[,RRGGBB] rather than a file
    std::string Path;          // the BMP file
    NewImageSettings Blank;    // of new:
};

// A text without the exact, case-sensitive prefix "new:" is taken as a path as it stands, so
// "New:1,1" names a file. After the prefix the parts come from SplitList: "new:" alone yields one
// empty part and "new:1,2,FFFFFF," yields four, and both get the syntax message. Size errors from
// ParseSize get "new: " put in front of them.
std::optional<Source> ParseSource(const std::string& text, std::string& error)
{
    Source source;
    const std::string prefix = "new:";
    if (text.compare(0, prefix.size(), prefix) != 0) {
        source.Path = text;
        return source;
    }
    source.IsNew = true;
    const char* const syntax = "new: takes W,H[,RRGGBB], for example new:256,256,FFFFFF";
    const std::vector<std::string> parts = SplitList(text.substr(prefix.size()), ',');
    if (parts.size() < 2 || parts.size() > 3) {
        error = syntax;
        return std::nullopt;
    }
    if (!ParseSize(parts[0], parts[1], source.Blank.Size, syntax, error)) {
        error = "new: " + error;
        return std::nullopt;
    }
    if (parts.size() == 3) {
        const std::optional<RgbColor> colour = ParseColorHex(parts[2]);
        if (!colour) {
            error = "the colour of new: must be six hexadecimal digits RRGGBB";
            return std::nullopt;
        }
        source.Blank.Background = *colour;
    }
    return source;
}

void PrintUsage(std::ostream& out)
{
    const std::string side = std::to_string(MaxImageSide);
    out << "Usage: bmpedit-batch [OPTIONS] SOURCE TARGET\n"
           "\n"
           "Applies the editor's image operations to SOURCE, in the order given, and\n"
           "writes the result to TARGET as a 24-bit BMP file. The results are the\n"
           "same bytes as the editor's.\n"
           "\n"
           "SOURCE   a 24-bit BMP file, or new:W,H[,RRGGBB] for a blank image made as\n"
           "         the New command makes it (W and H from 1 to "
        << side
        << ", the colour in\n"
           "         hexadecimal red-green-blue, white when left out)\n"
           "TARGET   the BMP file to write; an existing file is replaced only once the\n"
           "         new one is complete\n"
           "\n"
           "Options:\n";
    // Each option line is "  NAME VALUE" padded to column 28, where the help text begins. A head
    // of 28 characters or more puts the help on the next line, indented 28. For example, "
    // --invert" has 10 characters and gets 18 spaces, while "  --tone CHANNEL,BRIGHTNESS,CONTRAST"
    // has 36 and wraps. Help texts with several lines in Options() carry their own 28-space
    // indent.
    for (const Option& option : Options()) {
        std::string head = std::string("  ") + option.Name;
        if (option.ValueName)
            head += std::string(" ") + option.ValueName;
        out << head;
        if (head.size() < 28)
            out << std::string(28 - head.size(), ' ');
        else
            out << "\n" << std::string(28, ' ');
        out << option.Help << "\n";
    }
    out << "  --help                    show this text\n"
           "  --version                 show the version number\n"
           "  --                        end of the options: SOURCE and TARGET follow and\n"
           "                            may begin with '-'\n"
           "\n"
           "Exit status: 0 on success; 1 when the source cannot be read, an operation\n"
           "refuses or the target cannot be written (the editor's message is printed);\n"
           "2 when the arguments are wrong (nothing is read or written).\n";
}

// Returns ExitUsage so that Run can pass the result of this call straight back as its own.
int UsageError(std::ostream& err, const std::string& message)
{
    err << "bmpedit-batch: " << message << "\n";
    err << "Try 'bmpedit-batch --help' for more information.\n";
    return ExitUsage;
}

}  // namespace

// Takes exactly six hexadecimal digits in either case, with no "#" or "0x". The digits are
// gathered as 0xRRGGBB and the bytes are then swapped so that red is lowest: "C86432" gives
// 0xC86432, with r 0xC8, g 0x64 and b 0x32, and is returned as 0x3264C8.
std::optional<RgbColor> ParseColorHex(const std::string& text)
{
    if (text.size() != 6)
        return std::nullopt;
    uint32_t rgb = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r | g << 8 | b << 16;
}

bool ParseSize(const std::string& widthText, const std::string& heightText, PixelSize& size,
               const char* syntaxHelp, std::string& error)
{
    // Each SizeCheck outcome has its own case, and only Ok returns true. The two range cases build
    // their message from MaxImageSide, so the message follows that constant.
    switch (CheckSizeText(widthText, heightText, size.Width, size.Height)) {
    case SizeCheck::Ok: return true;
    case SizeCheck::NotInteger: error = syntaxHelp; break;
    case SizeCheck::WidthRange: error = "the width must be from 1 to " + std::to_string(MaxImageSide); break;
    case SizeCheck::HeightRange: error = "the height must be from 1 to " + std::to_string(MaxImageSide); break;
    }
    return false;
}

// Splits at every separator and keeps empty parts: "a,,b" gives "a", "", "b", and "1,2," gives
// three parts. An empty text gives one empty part. The result is never empty, so callers can
// always read parts[0].
std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

namespace {

// Makes or loads the source, runs the steps in order and saves the result;
// the first failure is printed with the editor's message and ends the run.
int Execute(const Source& source, const std::vector<Step>& steps, const std::string& target, std::ostream& err)
{
    ImageDocument doc;
    // A file source starts with white behind rotations. A new: source starts with its own colour,
    // so a rotation fills uncovered pixels with the blank's colour until a --background step
    // changes it.
    RgbColor background = 0xFFFFFF;
    if (source.IsNew) {
        background = source.Blank.Background;
        doc.NewImage(source.Blank.Size.Width, source.Blank.Size.Height, source.Blank.Background);
    } else if (BmpError e = LoadDocument(doc, source.Path); e != BmpError::None) {
        err << source.Path << ": " << MessageText(e) << "\n";
        return ExitFailed;
    }
    // The steps run in the order the options were given, on one document. The first step to refuse
    // ends the run before SaveDocument is called, so the target stays as it was.
    for (const Step& step : steps) {
        const std::string refused = step(doc, background);
        if (!refused.empty()) {
            err << refused << "\n";
            return ExitFailed;
        }
    }
    // The editor's message, then the system's reason.
    std::error_code cause;
    // SaveDocument fills cause when the system gave a reason, and that reason is printed after the
    // editor's message.
    if (BmpError e = SaveDocument(doc, target, &cause); e != BmpError::None) {
        err << target << ": " << MessageText(e);
        if (cause)
            err << ": " << cause.message();
        err << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace

// Arguments are handled one at a time from left to right. --help, -h or --version answers and ends
// the run only if no earlier argument has already failed. "-" on its own, single-dash texts such
// as "-x" and anything else not starting with "--" are positional. After "--", every argument is
// positional, even one that begins with "-".
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::vector<Step> steps;
    std::vector<std::string> positional;
    // A --background sets the colour of the rotations after it: one with no
    // rotation after it would be silently ignored.
    bool backgroundUnused = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(out);
            return ExitOk;
        }
        if (arg == "--version") {
            out << "bmpedit-batch " BMPEDIT_VERSION "\n";
            return ExitOk;
        }
        if (arg == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
            continue;
        }
        const Option* found = nullptr;
        // Names are matched exactly, so "--rotate=30" is reported as an unknown option.
        for (const Option& option : Options())
            if (arg == option.Name)
                found = &option;
        if (!found)
            return UsageError(err, "unknown option '" + arg + "'");
        std::string value;
        if (found->ValueName) {
            if (i + 1 >= args.size())
                return UsageError(err, std::string(found->Name) + " needs a value " + found->ValueName);
            // The next argument is taken as the value whatever it is: "--fill --invert" reads
            // "--invert" as the colour and fails with --fill's colour message.
            value = args[++i];
        }
        std::string error;
        std::optional<Step> step = found->Make(value, error);
        if (!step)
            return UsageError(err, std::string(found->Name) + ": " + error);
        steps.push_back(std::move(*step));
        // Only --background sets the flag and only --rotate clears it. So "--background 000000
        // --rotate 30" is accepted, while "--rotate 30 --background 000000" is refused below.
        if (std::string_view(found->Name) == "--background")
            backgroundUnused = true;
        else if (std::string_view(found->Name) == "--rotate")
            backgroundUnused = false;
    }
    if (backgroundUnused)
        return UsageError(err, "--background has no effect after the last --rotate: it sets the colour of the "
                               "rotations that follow it");
    // The source text is parsed only after every option has been checked, so a bad new: also exits
    // with ExitUsage and touches no file.
    if (positional.size() != 2)
        return UsageError(err, "expected SOURCE and TARGET");

    std::string error;
    const std::optional<Source> source = ParseSource(positional[0], error);
    if (!source)
        return UsageError(err, error);
    return Execute(*source, steps, positional[1], err);
}

}  // namespace batch
