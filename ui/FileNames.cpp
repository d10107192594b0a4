#include "ui/FileNames.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// U+FFFD in UTF-8: what every byte that is not UTF-8 reads as.
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Whether an entry of folder other than name reads the same as name.
// Also true when the folder cannot be listed, since then nobody can tell;
// a folder that does not exist holds nothing to mistake.
bool HasLookAlike(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    const QString shown = displayFileName(name);
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? std::string(".") : folder, error);
    if (error)
        return error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string other = entry->path().filename().native();
        if (other != name && displayFileName(other) == shown)
            return true;
    }
    return static_cast<bool>(error);
}

}  // namespace

QString displayFileName(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::optional<std::string> fileNameFromText(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    // Text with a lone surrogate half has no bytes of its own.
    if (bytes.isEmpty() || QFile::decodeName(bytes) != name)
        return std::nullopt;
    return unmistakableFileName(bytes.toStdString());
}

std::optional<std::string> unmistakableFileName(const std::string& path)
{
    // Only a part that reads as U+FFFD somewhere can be read the same as
    // another name: bytes that are all UTF-8 read as no other bytes do.
    for (size_t start = 0; start < path.size();) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string part = path.substr(start, end - start);
        if (part.find(ReplacementCharacter) != std::string::npos && HasLookAlike(path.substr(0, start), part))
            return std::nullopt;
        start = end + 1;
    }
    return path;
}

QString folderForDialog(const std::string& path)
{
    std::string folder = path;
    do {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
    } while (folder.size() > 1 && QFile::encodeName(displayFileName(folder)).toStdString() != folder);
    return QFileInfo(displayFileName(folder)).absoluteFilePath();
}

std::string absoluteFileName(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    // A leading "./" names the current folder itself and is left out.
    size_t start = 0;
    while (path.compare(start, 2, "./") == 0) {
        start += 2;
        while (start < path.size() && path[start] == '/')
            ++start;
    }
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).native();
    if (error)
        return path;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + path.substr(start);
}
