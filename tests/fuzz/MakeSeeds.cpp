// Writes the seed corpus of the BMP reader's fuzz target into a folder (made
// when missing): every shape of file the reader accepts, and every kind of
// file it refuses, each named for what it is.
//
//   bmp_fuzz_seeds FOLDER
#include "support/TestImages.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testimg::BmpFields;
using testimg::MakeBmp;
using testimg::PatternPixels;

namespace {

// Name becomes the file name once main adds ".bmp", and Bytes is the whole file, which may be
// empty; two seeds with one Name would share a file, and "wb" keeps only the later one.
struct Seed {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// A file from fields changed by change, with the full pixel block of its
// size (or of 2 x 2 for a size that has none).
std::vector<uint8_t> File(const std::function<void(BmpFields&)>& change)
{
    BmpFields f;
    change(f);
    // A width outside 1..2048 still gets a pixel block, 2 wide, so a seed refused for its width
    // keeps pixels after its headers; Width 2049, 0 or INT_MIN all give 2.
    const int32_t width = f.Width >= 1 && f.Width <= 2048 ? f.Width : 2;
    // Height can be negative for top-down rows, so its magnitude is taken first; INT_MIN has no
    // int32 negation and is mapped to 0, which the range check below turns into 2. For example, -3
    // gives 3, and -2049 gives 2049 and then 2.
    const int32_t magnitude = f.Height < 0 ? (f.Height == INT_MIN ? 0 : -f.Height) : f.Height;
    const int32_t height = magnitude >= 1 && magnitude <= 2048 ? magnitude : 2;
    return MakeBmp(f, PatternPixels(width, height));
}

// Taken by value and resized, so the caller's file is left whole; every call here gives a smaller
// size, so only bytes are dropped.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

std::vector<Seed> Seeds()
{
    std::vector<Seed> seeds;
    // Accepted: every row padding, top-down rows, the larger headers of other
    // programs, a colour table, a gap, an offset into the headers, trailing
    // bytes, the largest sides.
    for (int32_t width = 1; width <= 4; ++width)
        seeds.push_back({"ok_width_" + std::to_string(width) + "_pad_" + std::to_string(width % 4),
                         File([width](BmpFields& f) { f.Width = width; f.Height = 3; })});
    seeds.push_back({"ok_top_down", File([](BmpFields& f) { f.Width = 3; f.Height = -3; })});
    seeds.push_back({"ok_header_108", File([](BmpFields& f) { f.HeaderSize = 108; f.OffBits = 122; f.Width = 5; })});
    seeds.push_back({"ok_header_124", File([](BmpFields& f) { f.HeaderSize = 124; f.OffBits = 138; f.Height = -2; })});
    // 54 header bytes plus 16 entries of 4 bytes leave room for the colour table that ClrUsed
    // declares.
    seeds.push_back({"ok_palette", File([](BmpFields& f) { f.OffBits = 54 + 4 * 16; f.ClrUsed = 16; f.ClrImportant = 4; })});
    seeds.push_back({"ok_gap", File([](BmpFields& f) { f.OffBits = 200; })});
    // The fuzz target expects the reader to read the pixels from max(bfOffBits, 54), so this
    // offset and the 0 below both take the pixels from byte 54.
    seeds.push_back({"ok_offset_in_headers", File([](BmpFields& f) { f.OffBits = 14; })});
    seeds.push_back({"ok_offset_0", File([](BmpFields& f) { f.OffBits = 0; })});
    // Named as accepted although both size fields claim 0xFFFFFFFF; the fuzz target requires an
    // accepted image to carry bfSize 54 + ImageSize whatever the file said.
    seeds.push_back({"ok_lying_sizes", File([](BmpFields& f) { f.Size = 0xFFFFFFFF; f.SizeImage = 0xFFFFFFFF; })});
    {
        std::vector<uint8_t> bytes = File([](BmpFields& f) { f.Width = 3; });
        // Seven bytes after a complete 3-wide pixel block, whose rows are 12 bytes.
        bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
        seeds.push_back({"ok_trailing_bytes", bytes});
    }
    // 2048 is the largest side the fuzz target lets an accepted file have.
    seeds.push_back({"ok_width_2048", File([](BmpFields& f) { f.Width = 2048; f.Height = 1; })});
    seeds.push_back({"ok_height_2048", File([](BmpFields& f) { f.Width = 1; f.Height = 2048; })});
    seeds.push_back({"ok_top_down_2048", File([](BmpFields& f) { f.Width = 1; f.Height = -2048; })});

    // Refused, one of each check and of each way to be short.
    const std::vector<uint8_t> good = File([](BmpFields& f) { f.Width = 3; });
    seeds.push_back({"bad_empty", {}});
    seeds.push_back({"bad_just_b", {'B'}});
    // 10 ends inside the 14-byte file header, 40 inside the 40-byte info header at 14, and 54 just
    // after both headers, with no pixels.
    seeds.push_back({"bad_cut_in_file_header", Cut(good, 10)});
    seeds.push_back({"bad_cut_in_info_header", Cut(good, 40)});
    seeds.push_back({"bad_headers_only", Cut(good, 54)});
    seeds.push_back({"bad_pixels_short_by_one", Cut(good, good.size() - 1)});
    seeds.push_back({"bad_not_bm", File([](BmpFields& f) { f.Type = 0x4142; })});
    seeds.push_back({"bad_planes_0", File([](BmpFields& f) { f.Planes = 0; })});
    seeds.push_back({"bad_planes_2", File([](BmpFields& f) { f.Planes = 2; })});
    seeds.push_back({"bad_8_bits", File([](BmpFields& f) { f.BitCount = 8; })});
    seeds.push_back({"bad_32_bits", File([](BmpFields& f) { f.BitCount = 32; })});
    seeds.push_back({"bad_rle", File([](BmpFields& f) { f.Compression = 1; })});
    seeds.push_back({"bad_bitfields", File([](BmpFields& f) { f.Compression = 3; })});
    seeds.push_back({"bad_width_2049", File([](BmpFields& f) { f.Width = 2049; })});
    seeds.push_back({"bad_height_2049", File([](BmpFields& f) { f.Height = 2049; })});
    seeds.push_back({"bad_top_down_2049", File([](BmpFields& f) { f.Height = -2049; })});
    seeds.push_back({"bad_height_int_min", File([](BmpFields& f) { f.Height = INT_MIN; })});
    seeds.push_back({"bad_width_int_min", File([](BmpFields& f) { f.Width = INT_MIN; })});
    seeds.push_back({"bad_width_0", File([](BmpFields& f) { f.Width = 0; })});
    seeds.push_back({"bad_width_minus_1", File([](BmpFields& f) { f.Width = -1; })});
    seeds.push_back({"bad_height_0", File([](BmpFields& f) { f.Height = 0; })});
    seeds.push_back({"bad_offset_beyond_end", File([](BmpFields& f) { f.OffBits = 0xFFFFFFFF; f.PixelsAt = 54; })});
    // Cutting at 140 leaves 2 bytes after offset 138, fewer than the 4 of even a 1 x 1 row.
    seeds.push_back({"bad_offset_leaves_too_few", Cut(File([](BmpFields& f) { f.OffBits = 138; }), 140)});
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bmp_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::error_code error;
    // The error_code form reports failure instead of throwing, and a folder that already exists is
    // no error.
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    for (const Seed& seed : Seeds()) {
        const std::string path = std::string(argv[1]) + "/" + seed.Name + ".bmp";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        // Order matters: a failed open skips the write and the close. An empty seed skips fwrite
        // and still makes a zero-length file. fclose is checked too, since buffered bytes are
        // written there.
        if (!out ||
            (!seed.Bytes.empty() && std::fwrite(seed.Bytes.data(), 1, seed.Bytes.size(), out) != seed.Bytes.size()) ||
            std::fclose(out) != 0) {
            std::perror(path.c_str());
            // The first failure ends the run, and the files already written stay in the folder.
            return 1;
        }
    }
    return 0;
}
