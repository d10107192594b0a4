/*
 * Checks that bmpedit-batch's --blur and --filter give the same bytes as BlurImage and ApplyFilter
 * run directly on a copy of the image, and that malformed kernels are usage errors whose message
 * names --filter. RunOn saves the source to a temporary file, calls batch::Run in process with the
 * options and the two paths, and loads the result only on ExitOk; on any other code it checks that
 * nothing was written. Kernel text has the form N:c0,...,c(N*N-1), and the expected kernels fill
 * FilterKernel::At(row, column) row by row, so text position i goes to row i / N, column i % N.
 */
#include "batch/Batch.h"
#include "core/Bmp.h"
#include "ops/filter/Filter.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

using testfiles::RunBatch;
using testfiles::TempPath;

// Runs the tool on a saved copy of source and loads what it wrote.
int RunOn(const ImageDocument& source, const std::vector<std::string>& options, ImageDocument& result,
          std::string& err)
{
    const std::string in = TempPath("in.bmp"), out = TempPath("out.bmp");
    // Removing an earlier output first keeps a stale file from passing the load or the
    // nothing-written check.
    std::filesystem::remove(out);
    EXPECT_EQ(SaveDocument(source, in), BmpError::None);
    std::vector<std::string> args = options;
    args.push_back(in);
    args.push_back(out);
    std::ostringstream outText, errText;
    // Output and error text are caught in string streams; only the error text is handed back.
    const int code = batch::Run(args, outText, errText);
    err = errText.str();
    if (code == batch::ExitOk)
        EXPECT_EQ(LoadDocument(result, out), BmpError::None);
    else
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written on an error";
    // Both files are removed so the next call starts clean.
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return code;
}

}  // namespace

TEST(BatchFilter, BlurIsTheEditorsBlur)
{
    const ImageDocument source = testimg::RandomDocument(7, 6, 11);
    ImageDocument expected = testimg::Copy(source), result;
    // The expected bytes come from the editor's own blur on an identical copy.
    BlurImage(expected);
    std::string err;
    ASSERT_EQ(RunOn(source, {"--blur"}, result, err), batch::ExitOk) << err;
    EXPECT_EQ(testimg::Bytes(result), testimg::Bytes(expected));
}

TEST(BatchFilter, CoefficientsGoRowByRowAsTheGridShowsThem)
{
    // Grid row 0, column 1 weights the left neighbour: the interior moves right.
    const ImageDocument source = testimg::RandomDocument(6, 5, 12);
    ImageDocument result;
    std::string err;
    // The only non-zero weight is row 0, column 1 of the 3 x 3 grid.
    ASSERT_EQ(RunOn(source, {"--filter", "3:0,1,0,0,0,0,0,0,0"}, result, err), batch::ExitOk) << err;
    // Only interior pixels, x 1 to 4 and y 1 to 3 of the 6 x 5 image, are compared with their left
    // neighbour.
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(testimg::Rgb(result, x, y), testimg::Rgb(source, x - 1, y)) << x << "," << y;
    // At the left edge, where there is no left neighbour, the pixel at 0,2 keeps its colour.
    EXPECT_EQ(testimg::Rgb(result, 0, 2), testimg::Rgb(source, 0, 2));
}

TEST(BatchFilter, CoefficientsAreRoundedToSinglePrecision)
{
    const ImageDocument source = testimg::RandomDocument(9, 9, 13);
    std::string text = "5:";
    FilterKernel kernel;
    kernel.Size = 5;
    for (int i = 0; i < 25; ++i) {
        if (i)
            text += ',';
        // Positions 0, 3, 6, ... take -0.15 and the rest 0.04; for example i = 7 lands in row 1,
        // column 2 below.
        text += i % 3 ? "0.04" : "-1.5e-1";
        // The float literals are what the text must round to, so equal bytes show the parser used
        // single precision.
        kernel.At(i / 5, i % 5) = i % 3 ? 0.04f : -1.5e-1f;
    }
    ImageDocument expected = testimg::Copy(source), result;
    ApplyFilter(expected, kernel);
    std::string err;
    ASSERT_EQ(RunOn(source, {"--filter", text}, result, err), batch::ExitOk) << err;
    EXPECT_EQ(testimg::Bytes(result), testimg::Bytes(expected));
}

// A fraction is the quotient of two whole numbers in double precision,
// rounded to single precision, whatever their signs; the editor's number
// syntax holds for each ("$10" is 16).
TEST(BatchFilter, FractionsAreDoubleQuotientsRoundedToSinglePrecision)
{
    const ImageDocument source = testimg::RandomDocument(9, 8, 15);
    const struct {
        const char* Text;
        double Numerator, Denominator;
    } cases[] = {{"1/49", 1, 49}, {"2/3", 2, 3}, {"-3/8", -3, 8}, {"7/-9", 7, -9},
                 {"0/5", 0, 5},   {"$10/7", 16, 7}, {"-2147483648/2147483647", -2147483648.0, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        FilterKernel kernel;
        kernel.Size = 3;
        std::string text = "3:";
        for (int i = 0; i < 9; ++i) {
            text += std::string(i ? "," : "") + (i % 2 ? c.Text : "0.25");
            // Odd positions take the fraction and even ones 0.25; for "2/3" the double quotient
            // 0.666... is then rounded to float.
            kernel.At(i / 3, i % 3) = i % 2 ? static_cast<float>(c.Numerator / c.Denominator) : 0.25f;
        }
        ImageDocument expected = testimg::Copy(source), result;
        ApplyFilter(expected, kernel);
        std::string err;
        ASSERT_EQ(RunOn(source, {"--filter", text}, result, err), batch::ExitOk) << err;
        EXPECT_EQ(testimg::Bytes(result), testimg::Bytes(expected));
    }
}

TEST(BatchFilter, BadKernelsAreUsageErrors)
{
    const ImageDocument source = testimg::RandomDocument(4, 4, 14);
    // Eight zeros, each followed by a comma, so appending one value makes nine coefficients.
    const std::string nine0 = "0,0,0,0,0,0,0,0,";
    // Each value breaks one rule: a missing list, size 4 or 9 (even with the right count), too few
    // or too many values, a non-number, a comma inside a value, values out of float range or not
    // finite, spaces, and fractions with a zero, missing, non-whole, extra or too-large part.
    const std::vector<std::string> values = {
        "3",                        // no coefficients
        "4:" + nine0 + "0,0,0,0,0,0,0,0",
        "9:" + nine0 + "1",
        "3:" + nine0,               // eight and an empty one
        "3:" + nine0 + "1,2",       // ten
        "3:" + nine0 + "abc",
        "3:" + nine0 + "0,5",       // a comma is no decimal point here
        "3:" + nine0 + "1e39",      // beyond the float range
        "3:" + nine0 + "nan",
        "3:" + nine0 + "inf",
        " 3:" + nine0 + "1",
        "3:" + nine0 + "1/0",       // no quotient
        "3:" + nine0 + "1/",
        "3:" + nine0 + "/9",
        "3:" + nine0 + "1/2/3",
        "3:" + nine0 + "1.5/2",     // whole numbers only
        "3:" + nine0 + "1/9 ",
        "3:" + nine0 + "a/9",
        "3:" + nine0 + "1/99999999999",
    };
    for (const std::string& value : values) {
        ImageDocument result;
        std::string err;
        EXPECT_EQ(RunOn(source, {"--filter", value}, result, err), batch::ExitUsage) << value;
        EXPECT_NE(err.find("--filter: "), std::string::npos) << err;
    }
}
