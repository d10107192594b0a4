// The editor's command line: bmpedit [FILE], --help, --version.
#pragma once

#include <QString>

#include <string>
#include <vector>

// The desktop's name for the editor: its desktop entry, icon and AppStream
// data are all named after it.
inline constexpr char appId[] = "io.github.bmpedit.BmpEdit";

// Sets the application's name and version, which the answers to --help and
// --version show, and the desktop file name, by which the desktop finds the
// editor's entry and icon for its windows.
void setApplicationIdentity();

// What the command line asks for.
struct CommandLineRequest {
    // False: the editor does not start; the program prints output on
    // standard output and error on standard error, and ends with exitCode.
    bool start = true;
    int exitCode = 0;
    QString output;
    QString error;
    // The file to open at start, the bytes of its name as given, made
    // absolute as the open dialog would hand it over.
    bool openFile = false;
    std::string fileName;
    // Qt's -platform and -display options as given, else empty: where the
    // window is to go.
    QString platform;
    QString display;
};

// Exit code of a usage error: an unknown option or more than one FILE.
inline constexpr int usageExitCode = 2;

// Reads the arguments as main() gets them, as bytes, the program's name
// first; needs no application object, so that it runs before QApplication
// wants a display. Qt's own documented options (-platform, -style, ...) are let
// through for QApplication. A usage error puts the message and the usage on
// standard error.
CommandLineRequest readCommandLine(const std::vector<std::string>& arguments);
