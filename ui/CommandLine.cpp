#include "ui/CommandLine.h"

#include "Version.h"
#include "ui/FileNames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("bmpedit"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BMPEDIT_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(appId));
}

namespace {

// Qt's own options as QGuiApplication and QApplication document them.
// QApplication takes them out of the arguments itself; they are known here
// so that the command line can be read before there is an application, and
// so a display: --help, --version and a usage error answer on a terminal
// without one.
const char* const qtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                          "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                          "display", "geometry", "style", "stylesheet", "qmljsdebugger"};
const char* const qtFlags[] = {"reverse", "widgetcount", "nograb", "dograb"};

// The keys of the window that no menu shows (the menus show their own), as
// --help lists them.
const char* const keysHelp =
    "\n"
    "Keys besides those shown in the menus:\n"
    "  Ctrl+Z                  undo the last image command\n"
    "  Ctrl+Y, Ctrl+Shift+Z    redo\n"
    "  Ctrl+C, Ctrl+Ins        copy the selection, or the whole picture without\n"
    "                          one, to the clipboard\n"
    "  Ctrl+V, Shift+Ins       paste the clipboard's image as a new picture\n"
    "  Ctrl++, Ctrl+=          zoom in one step (6.25, 8.33, 12.5, 16.7, 25, 33.3,\n"
    "                          50, 66.7, 100, 150, 200, 300, 400, 600, 800, 1200,\n"
    "                          1600 %)\n"
    "  Ctrl+-                  zoom out one step\n"
    "  Ctrl+0                  back to 1:1\n"
    "  Ctrl+Shift+J            the largest zoom, any factor, that shows the whole\n"
    "                          picture\n"
    "  Ctrl+mouse wheel        zoom one step about the point under the cursor\n"
    "  middle button drag,     move the picture with the mouse\n"
    "  Space+left button drag\n"
    "  Home, End               scroll to the picture's top left, bottom right\n"
    "  left mouse button drag  select a rectangle of the picture\n"
    "  Ctrl+A                  select the whole picture\n"
    "  Esc                     remove the selection (also a click on the picture)\n"
    "  Ctrl+Shift+X            crop the picture to the selection\n"
    "  Menu, Shift+F10         the context menu of the picture (also the right\n"
    "                          mouse button), which lists most of these keys\n"
    "The zoom keys, the wheel and dragging to move the picture also work on\n"
    "the picture behind the brightness, filter and rotate dialogs while they\n"
    "are open; those dialogs act on the whole picture, and the selection is\n"
    "not shown until they close.\n";

void addQtOptions(QCommandLineParser& parser)
{
    // Qt spells them with one dash (-platform xcb), and accepts two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : qtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : qtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

}  // namespace

CommandLineRequest readCommandLine(const std::vector<std::string>& arguments)
{
    // The parser works on text. Each byte goes in as the Latin-1 character
    // of the same code, so that a FILE comes back byte for byte whatever its
    // encoding; the options are ASCII and read the same either way. The
    // parser's messages quote what was typed: read back as UTF-8 they show
    // it as typed.
    QStringList latin1;
    for (const std::string& argument : arguments)
        latin1 << QString::fromLatin1(argument.data(), static_cast<qsizetype>(argument.size()));
    const auto typed = [](const QString& text) { return QString::fromUtf8(text.toLatin1()); };

    // Options of our own rather than addHelpOption()/addVersionOption():
    // Qt's would add --help-all and end the program from inside the parser,
    // where neither the exit code nor the text can be tested.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Editor for 24-bit BMP images."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version number and exit."));
    parser.addOption(help);
    parser.addOption(version);
    addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The BMP file to open at start."),
                                 QStringLiteral("[FILE]"));
    // The parser names the program in its usage line by the path it was
    // started with, or by a placeholder when there is no application object
    // yet; the usage names it by its own name.
    const auto usage = [&parser] {
        const QString text = parser.helpText();
        return QStringLiteral("Usage: ") + QCoreApplication::applicationName() + QStringLiteral(" [options] [FILE]") +
               text.mid(text.indexOf(QLatin1Char('\n')));
    };

    CommandLineRequest request;
    const auto usageError = [&](const QString& message) {
        request.start = false;
        request.exitCode = usageExitCode;
        request.error = QCoreApplication::applicationName() + QStringLiteral(": ") + message +
                        QStringLiteral("\n\n") + usage();
        return request;
    };
    if (!parser.parse(latin1))
        return usageError(typed(parser.errorText()));
    if (parser.isSet(help)) {
        request.start = false;
        request.output = usage() + QString::fromUtf8(keysHelp);
        return request;
    }
    if (parser.isSet(version)) {
        request.start = false;
        request.output = QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return request;
    }
    request.platform = typed(parser.value(QStringLiteral("platform")));
    request.display = typed(parser.value(QStringLiteral("display")));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError(QStringLiteral("only one FILE can be opened."));
    if (files.size() == 1) {
        request.openFile = true;
        // An empty name stays empty, so that it fails to open as the name of
        // no file rather than turning into the current folder.
        request.fileName = absoluteFileName(files[0].toLatin1().toStdString());
    }
    return request;
}
