// Files for tests: reading and writing whole files, temporary folders and
// paths, and running the batch tool in-process. Qt-free.
#pragma once

#include "batch/Batch.h"
#include "core/Bmp.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace testfiles {

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes SaveDocument writes for an image: its headers, then its buffer.
inline std::vector<uint8_t> FileBytes(const Image& image)
{
    std::vector<uint8_t> bytes(BmpHeadersSize);
    SerializeBmpHeaders(image.FileHeader, image.InfoHeader, bytes.data());
    bytes.insert(bytes.end(), image.Bits.get(), image.Bits.get() + image.ImageSize);
    return bytes;
}

// The names in a folder.
inline std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A fresh folder, removed with everything in it at the end of its scope.
class TempDir {
public:
    explicit TempDir(const std::string& parent = "/tmp")
    {
        std::string pattern = parent + "/bmpedit-test-XXXXXX";
        if (const char* made = ::mkdtemp(pattern.data()))
            path_ = made;
    }
    ~TempDir()
    {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::set<std::string> Names() const { return Entries(path_); }

private:
    std::string path_;
};

// A path in the temporary folder, unique to this process.
inline std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("bmpedit-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

struct BatchOutcome {
    int Code;
    std::string Out, Err;
};

inline BatchOutcome RunBatch(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int code = batch::Run(args, out, err);
    return {code, out.str(), err.str()};
}

}  // namespace testfiles
