// The recovery copies of running and ended editors (an editor that died:
// support/RecoveryCopies.h).
#include "core/RecoveryStore.h"
#include "core/RecoveryWriter.h"
#include "support/RecoveryCopies.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testfiles::ReadAll;
using testfiles::TempDir;
using testfiles::WriteAll;
using testrecovery::CopyOf;

std::unique_ptr<RecoveryStore> OpenStore(const std::string& folder)
{
    std::error_code error;
    std::unique_ptr<RecoveryStore> store = RecoveryStore::Open(folder, error);
    EXPECT_TRUE(store) << folder << ": " << error.message();
    return store;
}

void LeaveCopy(const std::string& folder, const RecoveryCopy& copy)
{
    ASSERT_TRUE(testrecovery::LeaveCopy(folder, copy));
}

// An editor that runs until Stop(): it wrote its copy and holds its lock.
class RunningEditor {
public:
    RunningEditor(const std::string& folder, const RecoveryCopy& copy)
    {
        int ready[2], stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            std::error_code error;
            RecoveryStore* store = RecoveryStore::Open(folder, error).release();
            const char ok = store && !store->Write(copy) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char ignored;
            (void)!::read(stop[0], &ignored, 1);   // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        char ok = 'n';
        started_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~RunningEditor() { Stop(); }

    bool Started() const { return started_; }
    // The editor dies (its store never closed).
    void Stop()
    {
        if (stop_ >= 0)
            ::close(stop_);
        stop_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
    bool started_ = false;
};

// The copy comes back whole: pixels and headers, name, untitled flag and
// background.
void ExpectSameCopy(const RecoveryCopy& seen, const RecoveryCopy& expected)
{
    EXPECT_TRUE(testimg::SameImage(seen.Document, expected.Document));
    EXPECT_EQ(seen.Document.FileName, expected.Document.FileName);
    EXPECT_EQ(seen.Document.Untitled, expected.Document.Untitled);
    EXPECT_EQ(seen.Background, expected.Background);
}

struct CopyCase {
    const char* Name;
    int32_t Width, Height;
    std::string FileName;
    bool Untitled;
    RgbColor Background;
};

class RecoveryRoundTrip : public testing::TestWithParam<CopyCase> {};

// A loaded image keeps the headers it was loaded with (resolution, reserved
// fields), which a later save writes again.
ImageDocument WithLoadedHeaders(ImageDocument doc)
{
    doc.InfoHeader.biXPelsPerMeter = 2835;
    doc.InfoHeader.biYPelsPerMeter = 1234;
    doc.InfoHeader.biSizeImage = 0;
    doc.FileHeader.bfReserved1 = 7;
    return doc;
}

}  // namespace

TEST_P(RecoveryRoundTrip, ACopyLeftByAnEditorThatDiedComesBackWhole)
{
    const CopyCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir.File("state/bmpedit/recovery");
    const RecoveryCopy written =
        CopyOf(WithLoadedHeaders(testimg::RandomDocument(c.Width, c.Height, 11)), c.FileName, c.Untitled,
               c.Background);
    LeaveCopy(folder, written);

    auto store = OpenStore(folder);
    ASSERT_TRUE(store);
    std::vector<LeftCopy> left = store->FindLeftCopies();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].FileName(), c.FileName);
    EXPECT_EQ(left[0].Untitled(), c.Untitled);
    RecoveryCopy loaded;
    ASSERT_EQ(left[0].Load(loaded), BmpError::None);
    ExpectSameCopy(loaded, written);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, RecoveryRoundTrip,
    testing::Values(CopyCase{"untitled_one_pixel", 1, 1, "Безымянный", true, 0xFFFFFF},
                    CopyCase{"padded_rows", 13, 7, "/home/user/картинка.bmp", false, 0x123456},
                    CopyCase{"name_not_utf8", 6, 5, std::string("/tmp/\xFF\xFE.bmp"), false, 0x00FF00},
                    CopyCase{"name_with_newline_and_nul", 3, 2, std::string("/tmp/a\nb\0c.bmp", 14), false, 0},
                    CopyCase{"largest_side", MaxImageSide, 3, "/srv/wide.bmp", false, 0xABCDEF}),
    [](const testing::TestParamInfo<CopyCase>& info) { return info.param.Name; });

// A running editor's copy is never offered; once it dies, it is. A claim
// held by one editor hides the copy from a third until it is given up.
TEST(RecoveryStore, TwoEditorsNeverTakeTheSameCopy)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const RecoveryCopy copy = CopyOf(testimg::LetterF(), "/tmp/f.bmp", false, 0x0000FF);
    RunningEditor running(folder, copy);
    ASSERT_TRUE(running.Started());

    auto second = OpenStore(folder);
    auto third = OpenStore(folder);
    ASSERT_TRUE(second && third);
    EXPECT_TRUE(second->FindLeftCopies().empty()) << "the copy of a running editor was offered";

    running.Stop();
    {
        std::vector<LeftCopy> claimed = second->FindLeftCopies();
        ASSERT_EQ(claimed.size(), 1u);
        EXPECT_TRUE(third->FindLeftCopies().empty()) << "a copy claimed by another editor was offered";
    }
    // Given up without an answer: the copy stays for the next editor. The
    // copy of a running editor, written meanwhile, is not offered.
    ASSERT_FALSE(second->Write(CopyOf(testimg::Numbered(2, 2), "/tmp/own.bmp", false, 0)));
    std::vector<LeftCopy> again = third->FindLeftCopies();
    ASSERT_EQ(again.size(), 1u);
    RecoveryCopy loaded;
    ASSERT_EQ(again[0].Load(loaded), BmpError::None);
    ExpectSameCopy(loaded, copy);
}

// Several copies are offered newest first, by the time each was written.
TEST(RecoveryStore, LeftCopiesComeNewestFirst)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const char* const names[] = {"/tmp/old.bmp", "/tmp/newest.bmp", "/tmp/middle.bmp"};
    const time_t when[] = {1000, 3000, 2000};
    for (const char* name : names)
        LeaveCopy(folder, CopyOf(testimg::Numbered(3, 3), name, false, 0));
    // Each picture file gets the time of its row, found by the name in it.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (path.size() < 8 || path.substr(path.size() - 8) != ".picture")
            continue;
        const std::vector<uint8_t> bytes = ReadAll(path);
        // The name follows the 32 bytes of the front; its length is at 28.
        const uint32_t length = bytes[28] | bytes[29] << 8;
        const std::string name(bytes.begin() + 32, bytes.begin() + 32 + length);
        const size_t row = std::find(std::begin(names), std::end(names), name) - std::begin(names);
        ASSERT_LT(row, std::size(names));
        const timespec times[2] = {{when[row], 0}, {when[row], 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    auto store = OpenStore(folder);
    std::vector<LeftCopy> left = store->FindLeftCopies();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].FileName(), "/tmp/newest.bmp");
    EXPECT_EQ(left[1].FileName(), "/tmp/middle.bmp");
    EXPECT_EQ(left[2].FileName(), "/tmp/old.bmp");
}

namespace {

// The names in folder other than those of the store's own identity.
std::set<std::string> OthersIn(const std::string& folder, const RecoveryStore& store)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(store.Id(), 0) != 0)
            names.insert(name);
    }
    return names;
}

// The one picture file of a dead editor in folder.
std::string PictureIn(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".picture")
            return entry.path().string();
    return {};
}

using testimg::Put32;

struct DamageCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Damage;
};

// Offsets in a copy named "/tmp/x.bmp" (10 bytes): the front is 32 bytes,
// the BMP headers start at 42.
constexpr size_t NameLengthAt = 28;
constexpr size_t BmpAt = 42;

const DamageCase DamageCases[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"cut_inside_the_front", [](std::vector<uint8_t>& b) { b.resize(20); }},
    {"wrong_magic", [](std::vector<uint8_t>& b) { b[0] = 'B'; }},
    {"newer_version", [](std::vector<uint8_t>& b) { b[16] = 2; }},
    {"name_longer_than_the_file", [](std::vector<uint8_t>& b) { b[NameLengthAt + 2] = 1; }},
    {"name_length_beyond_any_path", [](std::vector<uint8_t>& b) { b[NameLengthAt + 3] = 0x80; }},
    {"cut_inside_the_bmp_headers", [](std::vector<uint8_t>& b) { b.resize(BmpAt + 30); }},
    {"not_bm", [](std::vector<uint8_t>& b) { b[BmpAt] = 'X'; }},
    {"top_down_rows", [](std::vector<uint8_t>& b) { Put32(b, BmpAt + 22, static_cast<uint32_t>(-5)); }},
    {"pixels_not_at_54", [](std::vector<uint8_t>& b) { b[BmpAt + 10] = 58; }},
    {"thirty_two_bits", [](std::vector<uint8_t>& b) { b[BmpAt + 28] = 32; }},
    {"a_side_too_large", [](std::vector<uint8_t>& b) { b[BmpAt + 19] = 0x10; }},
    {"pixels_cut_short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"a_byte_after_the_pixels", [](std::vector<uint8_t>& b) { b.push_back(0); }},
};

class DamagedCopy : public testing::TestWithParam<DamageCase> {};

}  // namespace

// A copy that does not hold a whole picture is never offered; its files go.
TEST_P(DamagedCopy, IsRemovedNotOffered)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    LeaveCopy(folder, CopyOf(testimg::LetterF(), "/tmp/x.bmp", false, 0xFF));
    const std::string picture = PictureIn(folder);
    ASSERT_FALSE(picture.empty());
    std::vector<uint8_t> bytes = ReadAll(picture);
    ASSERT_EQ(bytes.size(), BmpAt + 54 + 5 * 20u);
    GetParam().Damage(bytes);
    WriteAll(picture, bytes);

    auto store = OpenStore(folder);
    EXPECT_TRUE(store->FindLeftCopies().empty());
    EXPECT_TRUE(OthersIn(folder, *store).empty());
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedCopy, testing::ValuesIn(DamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.Name; });

// What a dead editor leaves without a copy (a lock alone, an unfinished
// write) is removed; files that are not the store's are left alone. A copy
// whose lock is gone is offered all the same.
TEST(RecoveryStore, LeftOversAreClearedAndStrangersLeftAlone)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const RecoveryCopy copy = CopyOf(testimg::LetterF(), "/tmp/kept.bmp", false, 0);
    LeaveCopy(folder, copy);
    const std::string picture = PictureIn(folder);
    const std::string id = std::filesystem::path(picture).stem().string();
    ASSERT_TRUE(std::filesystem::remove(folder + "/" + id + ".lock"));
    WriteAll(folder + "/0123456789abcdef.lock", {});
    WriteAll(folder + "/fedcba9876543210.writing", {1, 2, 3});
    const std::set<std::string> strangers = {"notes.txt", "0123456789abcdeg.picture", "0123456789abcde.lock",
                                             "0123456789ABCDEF.picture"};
    for (const std::string& name : strangers)
        WriteAll(folder + "/" + name, {1});

    auto store = OpenStore(folder);
    std::vector<LeftCopy> left = store->FindLeftCopies();
    ASSERT_EQ(left.size(), 1u);
    RecoveryCopy loaded;
    ASSERT_EQ(left[0].Load(loaded), BmpError::None);
    ExpectSameCopy(loaded, copy);
    std::set<std::string> expected = strangers;
    expected.insert({id + ".lock", id + ".picture"});
    EXPECT_EQ(OthersIn(folder, *store), expected);
}

// Discard removes a copy and its lock; Adopt makes it the editor's own,
// removed with the editor's own files when it ends normally.
TEST(RecoveryStore, DiscardAdoptAndANormalEndLeaveNothing)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const RecoveryCopy first = CopyOf(testimg::Numbered(4, 4), "/tmp/first.bmp", false, 1);
    const RecoveryCopy second = CopyOf(testimg::Numbered(5, 2), "Безымянный", true, 2);
    LeaveCopy(folder, first);
    LeaveCopy(folder, second);
    {
        auto store = OpenStore(folder);
        std::vector<LeftCopy> left = store->FindLeftCopies();
        ASSERT_EQ(left.size(), 2u);
        const bool firstIsFirst = left[0].FileName() == "/tmp/first.bmp";
        left[firstIsFirst ? 0 : 1].Discard();
        ASSERT_FALSE(store->Adopt(std::move(left[firstIsFirst ? 1 : 0])));
        EXPECT_TRUE(OthersIn(folder, *store).empty());
        EXPECT_EQ(ReadAll(folder + "/" + store->Id() + ".picture").size(),
                  32 + second.Document.FileName.size() + 54 + second.Document.ImageSize)
            << "the adopted copy is not the untitled 5 x 2 one";
        // Another editor finds nothing: the adopted copy is a running
        // editor's now.
        auto other = OpenStore(folder);
        EXPECT_TRUE(other->FindLeftCopies().empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Where the folder is, by the environment.
TEST(RecoveryFolder, FollowsXdgStateHomeElseHome)
{
    struct Case {
        const char* State;   // nullptr: unset
        const char* Home;
        std::string Expected;
    };
    const Case cases[] = {
        {"/var/state", "/home/u", "/var/state/bmpedit/recovery"},
        {"relative/state", "/home/u", "/home/u/.local/state/bmpedit/recovery"},
        {"", "/home/u", "/home/u/.local/state/bmpedit/recovery"},
        {nullptr, "/home/u", "/home/u/.local/state/bmpedit/recovery"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> state = saved("XDG_STATE_HOME"), home = saved("HOME");
    const auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const Case& c : cases) {
        set("XDG_STATE_HOME", c.State);
        set("HOME", c.Home);
        EXPECT_EQ(RecoveryFolder(), c.Expected) << (c.State ? c.State : "(unset)") << ", "
                                                << (c.Home ? c.Home : "(unset)");
    }
    set("XDG_STATE_HOME", state ? state->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);
}

// The folder and those above it are made private; one that others could
// write to, a link, or another user's is not used.
TEST(RecoveryStore, UsesOnlyAPrivateFolderOfItsOwn)
{
    TempDir dir;
    const std::string made = dir.File("a/b/recovery");
    {
        auto store = OpenStore(made);
        ASSERT_TRUE(store);
        for (const std::string& path : {dir.File("a"), dir.File("a/b"), made}) {
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
        }
    }

    struct Case {
        const char* Name;
        mode_t Mode;
        bool Used;
    };
    const Case modes[] = {
        {"private", 0700, true},
        {"others_may_read", 0755, true},   // made private
        {"group_may_write", 0770, false},
        {"anyone_may_write", 0777, false},
        {"sticky_and_shared", 01777, false},
    };
    for (const Case& c : modes) {
        SCOPED_TRACE(c.Name);
        const std::string folder = dir.File(c.Name);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.Mode), 0);
        std::error_code error;
        std::unique_ptr<RecoveryStore> store = RecoveryStore::Open(folder, error);
        EXPECT_EQ(store != nullptr, c.Used) << error.message();
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.Used ? 0700u : c.Mode);
        if (!c.Used) {
            EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a refused folder was written to";
        }
    }

    std::error_code error;
    const std::string link = dir.File("link");
    ASSERT_EQ(::symlink(dir.File("private").c_str(), link.c_str()), 0);
    EXPECT_FALSE(RecoveryStore::Open(link, error)) << "a link was followed";
    EXPECT_FALSE(RecoveryStore::Open("relative/recovery", error));
    EXPECT_FALSE(RecoveryStore::Open("", error));

    if (::geteuid() != 0)
        return;   // only root can give a folder to another user
    const std::string foreign = dir.File("foreign");
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(RecoveryStore::Open(foreign, error)) << "another user's folder was used";
    EXPECT_TRUE(std::filesystem::is_empty(foreign));
}

// The writer carries out the newest request only, in order: the folder ends
// as the last request says, whatever was still waiting.
TEST(RecoveryWriter, TheLastRequestDecides)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    auto store = OpenStore(folder);
    ASSERT_TRUE(store);
    const std::string picture = folder + "/" + store->Id() + ".picture";
    const RecoveryCopy small = CopyOf(testimg::Numbered(2, 2), "/tmp/a.bmp", false, 0);
    const RecoveryCopy large = CopyOf(testimg::RandomDocument(MaxImageSide, 64, 3), "/tmp/b.bmp", false, 0);
    const auto expectCopy = [&](const RecoveryCopy* expected) {
        if (!expected) {
            EXPECT_FALSE(std::filesystem::exists(picture));
            return;
        }
        ASSERT_TRUE(std::filesystem::exists(picture));
        const std::vector<uint8_t> bytes = ReadAll(picture);
        const std::vector<uint8_t> image = testfiles::FileBytes(expected->Document);
        ASSERT_GE(bytes.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.end() - static_cast<ptrdiff_t>(image.size())));
        EXPECT_EQ(bytes.size(), 32 + expected->Document.FileName.size() + image.size());
    };
    {
        RecoveryWriter writer(*store);
        writer.Write(CopyOf(large.Document, "/tmp/b.bmp", false, 0));
        writer.Write(CopyOf(small.Document, "/tmp/a.bmp", false, 0));
        writer.Wait();
        expectCopy(&small);
        writer.Write(CopyOf(large.Document, "/tmp/b.bmp", false, 0));
        writer.Remove();
        writer.Wait();
        expectCopy(nullptr);
        writer.Remove();
        writer.Write(CopyOf(large.Document, "/tmp/b.bmp", false, 0));
        writer.Wait();
        expectCopy(&large);
        // Ended with a request waiting: it does not hang, and what ran is
        // whole.
        for (int i = 0; i < 5; ++i)
            writer.Write(CopyOf(i % 2 ? small.Document : large.Document, i % 2 ? "/tmp/a.bmp" : "/tmp/b.bmp",
                                false, 0));
    }
    const std::vector<uint8_t> bytes = ReadAll(picture);
    EXPECT_TRUE(bytes.size() == 32 + 10 + testfiles::FileBytes(small.Document).size() ||
                bytes.size() == 32 + 10 + testfiles::FileBytes(large.Document).size());
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + store->Id() + ".writing"));
}
