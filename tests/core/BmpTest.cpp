/*
 * Tests the BMP reader and writer: the exact header of a new image, round trips, the largest
 * accepted size, a table of file layouts, and file-system failures. Each layout is built by
 * MakeBmp from BmpFields and a pattern pixel block, which can then be cut or padded. The layout is
 * run through three readers: ParseBmp on bytes in memory, ReadBmpFile on a temporary file, and
 * LoadDocument. The expected buffer and headers are computed from the same layout, so a refused
 * file must report the first failing check and an accepted one must match byte for byte. The save
 * tests check that a failed save keeps the old file and that no extra directory entries are left.
 */
#include "core/Bmp.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>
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
    // A 256 x 256 image has 768-byte rows, which are a multiple of 4 and so need no padding.
    doc.NewImage(256, 256, 0xFFFFFF);
    TempDir dir;
    ASSERT_EQ(SaveDocument(doc, dir.File("a.bmp")), BmpError::None);
    const std::vector<uint8_t> bytes = ReadAll(dir.File("a.bmp"));
    // 54 header bytes plus 256 × 256 × 3 = 196608 pixel bytes.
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
    // Widths 1 to 5 give 3w-byte rows with padding of 1, 2, 3, 0 and 1 bytes, covering every
    // padding.
    for (int32_t width = 1; width <= 5; ++width) {
        ImageDocument doc = testimg::RandomDocument(width, 3, static_cast<uint32_t>(width));
        // Fields a fresh document does not set must survive the save and the load.
        doc.FileHeader.bfReserved1 = 7;
        doc.InfoHeader.biXPelsPerMeter = 1234;
        TempDir dir;
        ASSERT_EQ(SaveDocument(doc, dir.File("r.bmp")), BmpError::None);
        // The file is the 54 header bytes plus ImageSize, so ImageSize includes the row padding.
        EXPECT_EQ(ReadAll(dir.File("r.bmp")).size(), 54u + static_cast<size_t>(doc.ImageSize));
        ImageDocument loaded;
        ASSERT_EQ(LoadDocument(loaded, dir.File("r.bmp")), BmpError::None);
        EXPECT_EQ(testimg::Bytes(loaded), testimg::Bytes(doc)) << "width " << width;
        EXPECT_EQ(loaded.FileHeader.bfReserved1, 7);
        EXPECT_EQ(loaded.InfoHeader.biXPelsPerMeter, 1234);
        // RowPad equals width & 3; for example width 3 gives 9 bytes per row, padded by 3 to 12.
        EXPECT_EQ(loaded.RowPad, width & 3);
        EXPECT_EQ(loaded.FileName, dir.File("r.bmp"));
        EXPECT_FALSE(loaded.Untitled);
    }
}

TEST(BmpRead, AcceptsTheLargestSize)
{
    BmpFields f;
    f.Width = 2048;
    // A negative height stores 2048 rows top-down.
    f.Height = -2048;
    BmpImage image;
    // 2048 rows of 2048 pixels × 3 bytes = 6144 bytes each, with no padding: 12582912 bytes.
    EXPECT_EQ(ParseBmp(MakeBmp(f, std::vector<uint8_t>(2048u * 6144u, 1)), image), BmpError::None);
    EXPECT_EQ(image.ImageSize, 12582912);
}

namespace {

// Marks a size that is left as MakeBmp builds it.
constexpr size_t Whole = SIZE_MAX;

// One shape of file and what reading it gives. The same table runs through
// the parser of bytes in memory, the reader of files and the document's load.
struct Layout {
    // Used as the prefix of the generated test name.
    const char* Name;
    BmpFields Fields;
    size_t PixelBytes = Whole;   // of the full pixel block
    size_t FileSize = Whole;     // the file cut to (or padded with zeros to) this size
    BmpError Expected = BmpError::None;
};

void PrintTo(const Layout& c, std::ostream* out) { *out << c.Name; }

// Starts from the default BmpFields and applies one change; the capture-less lambdas in the table
// convert to this function pointer.
BmpFields With(void (*change)(BmpFields&))
{
    BmpFields f;
    change(f);
    return f;
}

// INT32_MIN has no positive int32 counterpart, so it maps to 0, which FilePixels then replaces
// with 2.
int32_t Magnitude(int32_t height) { return height < 0 ? (height == INT32_MIN ? 0 : -height) : height; }

// The pixel block of a file: of its own size when that is a small valid one,
// else of 2 x 2.
std::vector<uint8_t> FilePixels(const Layout& c)
{
    // Sizes outside 1..4, such as 0, -5 or 2049, fall back to 2, so the block stays small; those
    // layouts are refused anyway.
    const int32_t width = c.Fields.Width >= 1 && c.Fields.Width <= 4 ? c.Fields.Width : 2;
    const int32_t height = Magnitude(c.Fields.Height) >= 1 && Magnitude(c.Fields.Height) <= 4
                               ? Magnitude(c.Fields.Height)
                               : 2;
    std::vector<uint8_t> pixels = PatternPixels(width, height);
    // Cuts the block, for example to 15 bytes where two 6-byte rows padded to 8 would need 16.
    if (c.PixelBytes != Whole)
        pixels.resize(c.PixelBytes);
    return pixels;
}

std::vector<uint8_t> FileBytes(const Layout& c)
{
    std::vector<uint8_t> bytes = MakeBmp(c.Fields, FilePixels(c));
    // resize pads with zero bytes when the file is made longer.
    if (c.FileSize != Whole)
        bytes.resize(c.FileSize);
    return bytes;
}

// The buffer an accepted file gives: its rows bottom-up.
std::vector<uint8_t> ExpectedBits(const Layout& c)
{
    const std::vector<uint8_t> pixels = FilePixels(c);
    const int32_t height = Magnitude(c.Fields.Height);
    // The stride includes the padding, because FilePixels builds padded rows; this is only called
    // for accepted layouts, whose height is non-zero.
    const size_t stride = pixels.size() / static_cast<size_t>(height);
    std::vector<uint8_t> bits;
    for (int32_t row = 0; row < height; ++row) {
        // For a top-down file the buffer's first row is the file's last row, which gives the
        // bottom-up order.
        const int32_t fileRow = c.Fields.Height < 0 ? height - 1 - row : row;
        const auto from = pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(fileRow) * stride);
        bits.insert(bits.end(), from, from + static_cast<std::ptrdiff_t>(stride));
    }
    return bits;
}

// The headers of an accepted file as a save writes them: the fields as read,
// but a 40-byte info header, the pixels at 54, the true file size, a positive
// height, and no colour counts when a table or gap came before the pixels.
std::vector<uint8_t> ExpectedHeaders(const Layout& c)
{
    BmpFields f = c.Fields;
    // An offset below 54, such as 14, is read as 54.
    const uint32_t pixelsAt = f.OffBits >= 54 ? f.OffBits : 54;
    if (pixelsAt != 54)
        f.ClrUsed = f.ClrImportant = 0;
    f.HeaderSize = 40;
    f.OffBits = 54;
    f.Height = Magnitude(f.Height);
    // For example, a 3 x 4 image has 12-byte rows, so 54 + 48 = 102.
    f.Size = 54 + static_cast<uint32_t>(ExpectedBits(c).size());
    // With no pixels, MakeBmp gives only the header bytes, which are compared with Serialized.
    return MakeBmp(f, {});
}

// Which of the three entry points reads the bytes.
enum class Reader { Memory, File, Document };

const char* ReaderName(Reader r)
{
    switch (r) {
    case Reader::Memory: return "Memory";
    case Reader::File: return "File";
    case Reader::Document: return "Document";
    }
    return "?";
}

void PrintTo(Reader r, std::ostream* out) { *out << ReaderName(r); }

// On a refusal, Headers and Bits stay empty and RowPad stays -1.
struct ReadOutcome {
    BmpError Error;
    std::vector<uint8_t> Headers;   // serialized, on success
    std::vector<uint8_t> Bits;      // on success
    int32_t RowPad = -1;
};

std::vector<uint8_t> Serialized(const BITMAPFILEHEADER& fh, const BITMAPINFOHEADER& ih)
{
    std::vector<uint8_t> out(BmpHeadersSize);
    SerializeBmpHeaders(fh, ih, out.data());
    return out;
}

// A refusal must leave Bits null; on success, ImageSize bytes are copied from the buffer.
ReadOutcome ReadImage(const BmpImage& image, BmpError e)
{
    if (e != BmpError::None) {
        EXPECT_FALSE(image.Bits) << "a refused file leaves no buffer";
        return {e, {}, {}};
    }
    return {e, Serialized(image.FileHeader, image.InfoHeader),
            std::vector<uint8_t>(image.Bits.get(), image.Bits.get() + image.ImageSize), image.RowPad};
}

// Memory parses the bytes directly; File and Document first write them to a temporary file.
ReadOutcome Read(Reader reader, const std::vector<uint8_t>& bytes)
{
    if (reader == Reader::Memory) {
        BmpImage image;
        const BmpError e = ParseBmp(bytes, image);
        return ReadImage(image, e);
    }
    TempDir dir;
    const std::string path = dir.File("layout.bmp");
    WriteAll(path, bytes);
    if (reader == Reader::File) {
        BmpImage image;
        const BmpError e = ReadBmpFile(path, image);
        return ReadImage(image, e);
    }
    ImageDocument doc;
    // The document starts as a known 2 x 2 image, so a failed load can be checked for leaving it
    // untouched.
    doc.NewImage(2, 2, 0x123456);
    const BmpError e = LoadDocument(doc, path);
    if (e != BmpError::None) {
        // NewImage takes the colour with red in the low byte, as the bytes 0, 0, FF of the
        // one-pixel save show, while Rgb gives 0xRRGGBB, so 0x123456 reads back as 0x563412.
        EXPECT_EQ(testimg::Rgb(doc, 1, 1), 0x563412u) << "a failed load leaves the document as it was";
        EXPECT_EQ(doc.FileName, "Безымянный");
        EXPECT_TRUE(doc.Untitled);
        return {e, {}, {}};
    }
    EXPECT_EQ(doc.FileName, path);
    EXPECT_FALSE(doc.Untitled);
    return {e, Serialized(doc.FileHeader, doc.InfoHeader), testimg::Bytes(doc), doc.RowPad};
}

class BmpLayouts : public ::testing::TestWithParam<std::tuple<Layout, Reader>> {};

}  // namespace

TEST_P(BmpLayouts, GiveTheImageOrTheFirstFailingCheck)
{
    const auto& [c, reader] = GetParam();
    const ReadOutcome r = Read(reader, FileBytes(c));
    // ASSERT stops the test here, so a refusal never reaches the buffer checks below.
    ASSERT_EQ(r.Error, c.Expected);
    if (c.Expected != BmpError::None)
        return;
    EXPECT_EQ(r.Bits, ExpectedBits(c));
    EXPECT_EQ(r.Headers, ExpectedHeaders(c));
    // For the positive widths of accepted layouts, Width % 4 equals width & 3.
    EXPECT_EQ(r.RowPad, c.Fields.Width % 4);
}

// The refused layouts fix the order of the checks: wrong_type_and_8_bits is BadFormat rather than
// Unsupported, so the signature is checked before the bit count, and the size layouts fail
// TooLarge or BadFormat before their missing pixels are noticed.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpLayouts,
    ::testing::Combine(
        ::testing::Values(
            // Accepted. Rows of 3 pixels carry 3 padding bytes; files of other
            // programs have larger headers, a colour table or a gap before the
            // pixels, or rows stored top-down.
            Layout{"bottom_up", With([](BmpFields& f) { f.Width = 3; f.Height = 4; })},
            Layout{"top_down", With([](BmpFields& f) { f.Width = 3; f.Height = -4; })},
            Layout{"offset_past_a_colour_table",
                   With([](BmpFields& f) { f.Width = 3; f.Height = 4; f.OffBits = 54 + 4 * 16; f.ClrUsed = 16; f.ClrImportant = 4; })},
            Layout{"header_124_at_138",
                   With([](BmpFields& f) { f.HeaderSize = 124; f.OffBits = 138; f.Width = 3; f.Height = 4; f.ClrUsed = 4; })},
            Layout{"header_124_at_138_top_down",
                   With([](BmpFields& f) { f.HeaderSize = 124; f.OffBits = 138; f.Width = 1; f.Height = -3; })},
            Layout{"offset_into_the_headers_reads_at_54", With([](BmpFields& f) { f.OffBits = 14; })},
            Layout{"trailing_bytes", With([](BmpFields& f) { f.Width = 3; f.Height = 1; }), Whole, 54 + 12 + 5},
            Layout{"fields_kept_and_lying_sizes_ignored", With([](BmpFields& f) {
                       // Size and SizeImage disagree with the real data and are ignored, while the
                       // other fields are kept as read.
                       f.Size = 999; f.Reserved1 = 5; f.Reserved2 = 6; f.SizeImage = 77; f.XPels = 2835;
                       f.ClrUsed = 3; f.ClrImportant = 2; })},
            // Refused, each by the check named.
            Layout{"empty", BmpFields{}, Whole, 0, BmpError::BadFormat},
            Layout{"one_byte", BmpFields{}, Whole, 1, BmpError::BadFormat},
            Layout{"cut_in_info_header", BmpFields{}, Whole, 53, BmpError::BadFormat},
            Layout{"not_bm", With([](BmpFields& f) { f.Type = 0x4D43; }), Whole, Whole, BmpError::BadFormat},
            Layout{"planes_0", With([](BmpFields& f) { f.Planes = 0; }), Whole, Whole, BmpError::BadFormat},
            Layout{"wrong_type_and_8_bits", With([](BmpFields& f) { f.Type = 0; f.BitCount = 8; }), Whole, Whole,
                   BmpError::BadFormat},
            Layout{"8_bits", With([](BmpFields& f) { f.BitCount = 8; }), Whole, Whole, BmpError::Unsupported},
            Layout{"rle", With([](BmpFields& f) { f.Compression = 1; }), Whole, Whole, BmpError::Unsupported},
            Layout{"width_2049", With([](BmpFields& f) { f.Width = 2049; }), 0, Whole, BmpError::TooLarge},
            Layout{"height_2049", With([](BmpFields& f) { f.Height = 2049; }), 0, Whole, BmpError::TooLarge},
            Layout{"top_down_2049", With([](BmpFields& f) { f.Height = -2049; }), 0, Whole, BmpError::TooLarge},
            Layout{"height_int_min", With([](BmpFields& f) { f.Height = INT32_MIN; }), 0, Whole, BmpError::TooLarge},
            Layout{"width_0", With([](BmpFields& f) { f.Width = 0; }), 0, Whole, BmpError::BadFormat},
            Layout{"width_negative", With([](BmpFields& f) { f.Width = -5; }), 0, Whole, BmpError::BadFormat},
            Layout{"height_0", With([](BmpFields& f) { f.Height = 0; }), 0, Whole, BmpError::BadFormat},
            Layout{"pixels_short_by_one", BmpFields{}, 15, Whole, BmpError::BadFormat},
            Layout{"no_pixels", BmpFields{}, 0, Whole, BmpError::BadFormat},
            Layout{"top_down_pixels_short_by_one", With([](BmpFields& f) { f.Height = -2; }), 15, Whole,
                   BmpError::BadFormat},
            Layout{"offset_beyond_end", With([](BmpFields& f) { f.OffBits = 0xFFFFFFF0; f.PixelsAt = 54; }), 0, Whole,
                   BmpError::BadFormat},
            Layout{"offset_138_leaves_too_few",
                   With([](BmpFields& f) { f.HeaderSize = 124; f.OffBits = 138; }), 15, Whole, BmpError::BadFormat},
            Layout{"offset_leaves_too_few", With([](BmpFields& f) { f.OffBits = 60; }), 10, Whole,
                   BmpError::BadFormat}),
        ::testing::Values(Reader::Memory, Reader::File, Reader::Document)),
    [](const ::testing::TestParamInfo<std::tuple<Layout, Reader>>& info) {
        // Produces names such as bottom_up_Memory.
        return std::string(std::get<0>(info.param).Name) + "_" + ReaderName(std::get<1>(info.param));
    });

TEST(BmpFile, MissingDirectoryAndFifoCannotBeOpened)
{
    TempDir dir;
    ImageDocument doc;
    doc.NewImage(2, 2, 0x123456);
    EXPECT_EQ(LoadDocument(doc, dir.File("missing.bmp")), BmpError::CannotOpen);
    std::filesystem::create_directory(dir.File("sub"));
    // A directory cannot be opened as an image either.
    EXPECT_EQ(LoadDocument(doc, dir.File("sub")), BmpError::CannotOpen);
    // mkfifo is POSIX; a plain open of a FIFO with no writer would wait, and the load must return
    // instead.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(LoadDocument(doc, dir.File("fifo")), BmpError::CannotOpen) << "and it does not block";
    // After three failed loads, the 2 x 2 untitled document is still as it was.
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
    // The failed saves did not touch the existing file.
    EXPECT_EQ(ReadAll(dir.File("keep.bmp")), before);
    // Nothing is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        ++entries;
    // Only keep.bmp and folder remain.
    EXPECT_EQ(entries, 2u);
}

TEST(BmpFile, SaveReplacesAnExistingFileAndKeepsItsMode)
{
    TempDir dir;
    WriteAll(dir.File("x.bmp"), {'o', 'l', 'd'});
    // The replacement must carry over this mode rather than take a default one.
    ASSERT_EQ(::chmod(dir.File("x.bmp").c_str(), 0640), 0);
    ImageDocument doc;
    doc.NewImage(1, 1, 0x0000FF);
    ASSERT_EQ(SaveDocument(doc, dir.File("x.bmp")), BmpError::None);
    const std::vector<uint8_t> bytes = ReadAll(dir.File("x.bmp"));
    // 54 header bytes plus 3 pixel bytes and 1 byte of padding.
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
    // Each "я" takes 2 bytes in UTF-8, so 127 of them make 254.
    for (int i = 0; i < 127; ++i)
        cyrillic += "я";   // 254 bytes
    for (const std::string& name : {std::string(255, 'a'), std::string(248, 'b'), cyrillic}) {
        ImageDocument doc;
        doc.NewImage(3, 1, 0x0000FF);
        ASSERT_EQ(SaveDocument(doc, dir.File(name)), BmpError::None) << name.size() << " bytes";
        // 3 pixels × 3 bytes = 9, padded to 12.
        EXPECT_EQ(ReadAll(dir.File(name)).size(), 54u + 12u);
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        ++entries;
    // Only the three saved files remain.
    EXPECT_EQ(entries, 3u) << "no temporary file is left";
}
