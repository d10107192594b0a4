#include "core/Bmp.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using testimg::BmpFields;
using testimg::MakeBmp;
using testimg::PatternPixels;

namespace {

using testfiles::ReadAll;
using testfiles::TempDir;
using testfiles::WriteAll;

}  // namespace

TEST(BmpWrite, StartUpImageIsTheStandardFile)
{
    ImageDocument doc;
    doc.NewImage(256, 256, 0xFFFFFF);
    TempDir dir;
    ASSERT_EQ(SaveDocument(doc, dir.File("a.bmp")), BmpError::None);
    const std::vector<uint8_t> bytes = ReadAll(dir.File("a.bmp"));
    ASSERT_EQ(bytes.size(), 196662u);
    const std::vector<uint8_t> head = {
        'B', 'M', 0x36, 0x00, 0x03, 0x00, 0, 0, 0, 0, 54, 0, 0, 0,          // file header
        40, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,       // size, 256, 256, planes, bits, BI_RGB
        0x00, 0x00, 0x03, 0x00, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0,          // 196608, 3780, 3780
        0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 54), head);
    for (size_t i = 54; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0xFF) << i;
}

TEST(BmpRead, RoundTripKeepsHeadersAndEveryByte)
{
    for (int32_t width = 1; width <= 5; ++width) {
        ImageDocument doc = testimg::RandomDocument(width, 3, static_cast<uint32_t>(width));
        doc.FileHeader.bfReserved1 = 7;
        doc.InfoHeader.biXPelsPerMeter = 1234;
        TempDir dir;
        ASSERT_EQ(SaveDocument(doc, dir.File("r.bmp")), BmpError::None);
        EXPECT_EQ(ReadAll(dir.File("r.bmp")).size(), 54u + static_cast<size_t>(doc.ImageSize));
        ImageDocument loaded;
        ASSERT_EQ(LoadDocument(loaded, dir.File("r.bmp")), BmpError::None);
        EXPECT_EQ(testimg::Bytes(loaded), testimg::Bytes(doc)) << "width " << width;
        EXPECT_EQ(loaded.FileHeader.bfReserved1, 7);
        EXPECT_EQ(loaded.InfoHeader.biXPelsPerMeter, 1234);
        EXPECT_EQ(loaded.RowPad, width & 3);
        EXPECT_EQ(loaded.FileName, dir.File("r.bmp"));
        EXPECT_FALSE(loaded.Modified);
        EXPECT_FALSE(loaded.Untitled);
    }
}

TEST(BmpRead, KeepsFieldsAsReadAndSetsWhatASaveWrites)
{
    BmpFields f;
    f.Size = 999;          // a lying bfSize
    f.Reserved1 = 5;
    f.Reserved2 = 6;
    f.SizeImage = 77;
    f.XPels = 2835;
    f.ClrUsed = 3;
    f.ClrImportant = 2;
    BmpImage image;
    ASSERT_EQ(ParseBmp(MakeBmp(f, PatternPixels(2, 2)), image), BmpError::None);
    EXPECT_EQ(image.FileHeader.bfSize, 54u + 16u);
    EXPECT_EQ(image.FileHeader.bfReserved1, 5);
    EXPECT_EQ(image.FileHeader.bfReserved2, 6);
    EXPECT_EQ(image.FileHeader.bfOffBits, 54u);
    EXPECT_EQ(image.InfoHeader.biSizeImage, 77u);
    EXPECT_EQ(image.InfoHeader.biXPelsPerMeter, 2835);
    EXPECT_EQ(image.InfoHeader.biClrUsed, 3u) << "pixels at 54: colour counts kept";
    EXPECT_EQ(image.InfoHeader.biClrImportant, 2u);
}

// Files of other programs: a 124-byte header with the pixels at 138, a
// palette or gap before the pixels, rows stored top-down.
TEST(BmpRead, ReadsPixelsFromTheOffsetAndTopDownRows)
{
    const std::vector<uint8_t> pixels = PatternPixels(3, 4);
    BmpFields v5;
    v5.HeaderSize = 124;
    v5.OffBits = 138;
    v5.ClrUsed = 4;

    BmpFields wide = v5;
    wide.Width = 3;
    wide.Height = 4;
    BmpImage image;
    ASSERT_EQ(ParseBmp(MakeBmp(wide, pixels), image), BmpError::None);
    EXPECT_EQ(std::vector<uint8_t>(image.Bits.get(), image.Bits.get() + image.ImageSize), pixels);
    EXPECT_EQ(image.InfoHeader.biSize, 40u);
    EXPECT_EQ(image.FileHeader.bfOffBits, 54u);
    EXPECT_EQ(image.InfoHeader.biClrUsed, 0u) << "the palette is not written back";

    BmpFields topDown;
    topDown.Width = 3;
    topDown.Height = -4;
    ASSERT_EQ(ParseBmp(MakeBmp(topDown, pixels), image), BmpError::None);
    EXPECT_EQ(image.InfoHeader.biHeight, 4);
    const size_t stride = 12;
    for (size_t row = 0; row < 4; ++row)
        EXPECT_TRUE(std::equal(pixels.begin() + static_cast<std::ptrdiff_t>(row * stride),
                               pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * stride),
                               image.Bits.get() + (3 - row) * stride))
            << "file row " << row << " is buffer row " << 3 - row;
}

TEST(BmpRead, AcceptsTheLargestSize)
{
    BmpFields f;
    f.Width = 2048;
    f.Height = -2048;
    BmpImage image;
    EXPECT_EQ(ParseBmp(MakeBmp(f, std::vector<uint8_t>(2048u * 6144u, 1)), image), BmpError::None);
    EXPECT_EQ(image.ImageSize, 12582912);
}

struct Malformed {
    const char* Name;
    BmpFields Fields;
    int PixelBytes;   // -1: the full pixel block
    size_t CutTo;     // 0: no cut
    BmpError Expected;
};

BmpFields With(void (*change)(BmpFields&))
{
    BmpFields f;
    change(f);
    return f;
}

class MalformedBmp : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedBmp, IsRefusedWithTheFirstFailingCheck)
{
    const Malformed c = GetParam();
    const int32_t height = c.Fields.Height < 0 ? 1 : (c.Fields.Height > 4 ? 4 : c.Fields.Height);
    const int32_t width = c.Fields.Width < 1 || c.Fields.Width > 4 ? 2 : c.Fields.Width;
    std::vector<uint8_t> pixels = PatternPixels(width, height < 1 ? 1 : height);
    if (c.PixelBytes >= 0)
        pixels.resize(static_cast<size_t>(c.PixelBytes));
    std::vector<uint8_t> bytes = MakeBmp(c.Fields, pixels);
    if (c.CutTo)
        bytes.resize(c.CutTo);
    BmpImage image;
    EXPECT_EQ(ParseBmp(bytes, image), c.Expected);
    EXPECT_FALSE(image.Bits);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedBmp,
    ::testing::Values(
        Malformed{"empty", BmpFields{}, -1, 1, BmpError::BadFormat},
        Malformed{"cut_in_info_header", BmpFields{}, -1, 53, BmpError::BadFormat},
        Malformed{"not_bm", With([](BmpFields& f) { f.Type = 0x4D43; }), -1, 0, BmpError::BadFormat},
        Malformed{"planes_0", With([](BmpFields& f) { f.Planes = 0; }), -1, 0, BmpError::BadFormat},
        Malformed{"wrong_type_and_8_bits", With([](BmpFields& f) { f.Type = 0; f.BitCount = 8; }), -1, 0,
                  BmpError::BadFormat},
        Malformed{"8_bits", With([](BmpFields& f) { f.BitCount = 8; }), -1, 0, BmpError::Unsupported},
        Malformed{"rle", With([](BmpFields& f) { f.Compression = 1; }), -1, 0, BmpError::Unsupported},
        Malformed{"width_2049", With([](BmpFields& f) { f.Width = 2049; }), 0, 0, BmpError::TooLarge},
        Malformed{"height_2049", With([](BmpFields& f) { f.Height = 2049; }), 0, 0, BmpError::TooLarge},
        Malformed{"top_down_2049", With([](BmpFields& f) { f.Height = -2049; }), 0, 0, BmpError::TooLarge},
        Malformed{"height_int_min", With([](BmpFields& f) { f.Height = INT32_MIN; }), 0, 0, BmpError::TooLarge},
        Malformed{"width_0", With([](BmpFields& f) { f.Width = 0; }), 0, 0, BmpError::BadFormat},
        Malformed{"width_negative", With([](BmpFields& f) { f.Width = -5; }), 0, 0, BmpError::BadFormat},
        Malformed{"height_0", With([](BmpFields& f) { f.Height = 0; }), 0, 0, BmpError::BadFormat},
        Malformed{"pixels_short_by_one", BmpFields{}, 15, 0, BmpError::BadFormat},
        Malformed{"no_pixels", BmpFields{}, 0, 0, BmpError::BadFormat},
        Malformed{"offset_beyond_end", With([](BmpFields& f) { f.OffBits = 0xFFFFFFF0; f.PixelsAt = 54; }), 0, 0,
                  BmpError::BadFormat},
        Malformed{"offset_leaves_too_few", With([](BmpFields& f) { f.OffBits = 60; }), 10, 0,
                  BmpError::BadFormat}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.Name); });

TEST(BmpRead, SmallOffsetReadsFromFiftyFour)
{
    BmpFields f;
    f.OffBits = 14;   // points into the headers
    const std::vector<uint8_t> pixels = PatternPixels(2, 2);
    BmpImage image;
    ASSERT_EQ(ParseBmp(MakeBmp(f, pixels), image), BmpError::None);
    EXPECT_EQ(std::vector<uint8_t>(image.Bits.get(), image.Bits.get() + image.ImageSize), pixels);
}

TEST(BmpFile, MissingDirectoryAndFifoCannotBeOpened)
{
    TempDir dir;
    ImageDocument doc;
    doc.NewImage(2, 2, 0x123456);
    EXPECT_EQ(LoadDocument(doc, dir.File("missing.bmp")), BmpError::CannotOpen);
    std::filesystem::create_directory(dir.File("sub"));
    EXPECT_EQ(LoadDocument(doc, dir.File("sub")), BmpError::CannotOpen);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(LoadDocument(doc, dir.File("fifo")), BmpError::CannotOpen) << "and it does not block";
    EXPECT_EQ(doc.Width(), 2) << "the document is as it was";
    EXPECT_EQ(doc.FileName, "Безымянный");
}

TEST(BmpFile, FailedSaveLeavesTheExistingFile)
{
    TempDir dir;
    const std::vector<uint8_t> before = {'o', 'l', 'd'};
    WriteAll(dir.File("keep.bmp"), before);
    ImageDocument doc;
    doc.NewImage(2, 2, 0);
    // The target is a folder; a folder that does not exist; a file used as a folder.
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_EQ(SaveDocument(doc, dir.File("folder")), BmpError::CannotWrite);
    EXPECT_EQ(SaveDocument(doc, dir.File("nowhere/a.bmp")), BmpError::CannotWrite);
    EXPECT_EQ(SaveDocument(doc, dir.File("keep.bmp/a.bmp")), BmpError::CannotWrite);
    EXPECT_EQ(ReadAll(dir.File("keep.bmp")), before);
    // Nothing is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST(BmpFile, SaveReplacesAnExistingFileAndKeepsItsMode)
{
    TempDir dir;
    WriteAll(dir.File("x.bmp"), {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(dir.File("x.bmp").c_str(), 0640), 0);
    ImageDocument doc;
    doc.NewImage(1, 1, 0x0000FF);
    ASSERT_EQ(SaveDocument(doc, dir.File("x.bmp")), BmpError::None);
    const std::vector<uint8_t> bytes = ReadAll(dir.File("x.bmp"));
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.begin() + 57), (std::vector<uint8_t>{0, 0, 0xFF}));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("x.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The temporary file beside the target has a longer name than the target; a
// name of the longest length a folder takes (255 bytes) was refused.
TEST(BmpFile, TheLongestFileNamesCanBeSaved)
{
    TempDir dir;
    std::string cyrillic;
    for (int i = 0; i < 127; ++i)
        cyrillic += "я";   // 254 bytes
    for (const std::string& name : {std::string(255, 'a'), std::string(248, 'b'), cyrillic}) {
        ImageDocument doc;
        doc.NewImage(3, 1, 0x0000FF);
        ASSERT_EQ(SaveDocument(doc, dir.File(name)), BmpError::None) << name.size() << " bytes";
        EXPECT_EQ(ReadAll(dir.File(name)).size(), 54u + 12u);
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        ++entries;
    EXPECT_EQ(entries, 3u) << "no temporary file is left";
}
