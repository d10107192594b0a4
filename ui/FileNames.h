// File names as the system knows them, strings of bytes, and as Qt holds
// them, text. The editor opens and saves a file by the bytes of its name, so
// that every name the system allows works, also one that is not UTF-8. Text
// stands for bytes only where the two match one to one: Qt reads each byte
// that is not UTF-8 as U+FFFD, so that two different names can come out of
// Qt as one text.
#pragma once

#include <QString>

#include <optional>
#include <string>

// The name as people read it (caption, messages, the name a dialog
// proposes): the bytes as UTF-8, each byte that is not UTF-8 shown as U+FFFD.
QString displayFileName(const std::string& path);

// The bytes of the one name that a name handed over by Qt (a file dialog's
// choice) stands for. Nothing when the text cannot be the text of any name,
// or when it may stand for more than one file: a part of the path that holds
// U+FFFD while another entry of its folder reads the same, or whose folder
// cannot be listed to tell.
std::optional<std::string> fileNameFromText(const QString& name);

// path itself when no other file can be mistaken for it (as above);
// otherwise nothing.
std::optional<std::string> unmistakableFileName(const std::string& path);

// The folder of the file path as text for a file dialog to start in: the
// file's own folder, or, where that folder's name does not pass through Qt
// unchanged, the nearest folder above it whose name does.
QString folderForDialog(const std::string& path);

// path made absolute against the current folder, byte for byte: the folder,
// "/" and path without a leading "./", with nothing else resolved or read as
// text. An absolute or empty path stays as it is.
std::string absoluteFileName(const std::string& path);
