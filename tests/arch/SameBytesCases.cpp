// Writes the fixed images of the cross-architecture check into a folder and
// prints its cases, one a line: an image file name, a tab, and the options
// of bmpedit-batch. Every operation; many rotation angles with and without
// resize, typed ones among them; crops at the corners and across the padding;
// every filter size with sharpening, blurring (typed and as the preset's
// fraction) and random kernels; the tone curve of every channel at many
// contrasts.
#include "core/Bmp.h"
#include "support/TestImages.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::mt19937 rng(16);

int Between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// A real as a user might type it: up to 22 digits, some with an exponent.
std::string TypedReal(int whole)
{
    std::string text = Between(0, 1) ? "-" : "";
    text += std::to_string(Between(0, whole));
    text += '.';
    for (int digits = Between(1, 22); digits > 0; --digits)
        text += static_cast<char>('0' + Between(0, 9));
    if (Between(0, 5) == 0) {
        text += "e-";
        text += std::to_string(Between(1, 3));
    }
    return text;
}

std::string Kernel(int n, const std::string& centre, const std::string& other)
{
    std::string list = std::to_string(n) + ":";
    for (int i = 0; i < n * n; ++i) {
        list += i ? "," : "";
        list += i == n * n / 2 ? centre : other;
    }
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* Name;
        int32_t Width, Height;
    } images[] = {{"photo.bmp", 101, 75}, {"tall.bmp", 9, 317}, {"tiny.bmp", 3, 2}};
    for (const auto& image : images) {
        ImageDocument doc = testimg::RandomDocument(image.Width, image.Height, 7u + static_cast<uint32_t>(image.Width));
        if (SaveDocument(doc, folder + "/" + image.Name) != BmpError::None) {
            std::fprintf(stderr, "cannot write %s\n", image.Name);
            return 1;
        }
    }

    std::vector<std::string> cases;
    auto add = [&cases](const std::string& image, const std::string& options) {
        cases.push_back(image + "\t" + options);
    };
    for (const char* image : {"photo.bmp", "tall.bmp", "tiny.bmp"})
        for (const char* options : {"--invert", "--fill 3366CC", "--flip-h", "--flip-v", "--scale 97,211",
                                    "--scale 2048,1", "--scale 1,1", "--blur", "--invert --flip-h --blur"})
            add(image, options);
    for (const char* options : {"--crop 0,0,101,75", "--crop 100,74,1,1", "--crop 3,5,50,37", "--crop 1,0,98,75",
                                "--rotate 30,resize --crop 7,9,101,75"})
        add("photo.bmp", options);
    add("tall.bmp", "--crop 2,100,7,1");
    add("tiny.bmp", "--crop 1,1,2,1");

    std::vector<std::string> angles = {"0", "0.001", "-0.001", "1", "-1", "15", "30", "33.3333",
                                       "33.33333333333333333333", "45", "60", "89.99", "90", "-90", "90.0001",
                                       "135", "180", "-180", "218.25", "270", "-270", "359.99", "360", "-360",
                                       "-331.467438", "170.194214", "17.6350708", "80.4297485", "1e-30"};
    for (int i = 0; i < 40; ++i)
        angles.push_back(std::to_string(Between(-359, 359)) + "." + std::to_string(Between(0, 9999999)));
    for (const std::string& angle : angles) {
        add("photo.bmp", "--background 12AB34 --rotate " + angle);
        add("photo.bmp", "--rotate " + angle + ",resize");
    }
    for (const char* angle : {"30", "-45", "90", "123.456", "33.3333"}) {
        add("tall.bmp", std::string("--rotate ") + angle + ",resize");
        add("tiny.bmp", std::string("--rotate ") + angle + ",resize");
    }

    for (const int n : {3, 5, 7}) {
        const std::string share = n == 3 ? "0.1111111111111111111111" : n == 5 ? "0.04" : "0.0204081632653061224489";
        const std::vector<std::string> kernels = {
            Kernel(n, std::to_string(n * n), "-1"),   // sharpen
            Kernel(n, share, share),                   // blur
            Kernel(n, "1/" + std::to_string(n * n), "1/" + std::to_string(n * n)),   // the blur preset
            Kernel(n, "1", "0"),                       // identity
            Kernel(n, "0.5", "0.0625"),
        };
        std::vector<std::string> all = kernels;
        for (int k = 0; k < 10; ++k) {
            std::string list = std::to_string(n) + ":";
            for (int i = 0; i < n * n; ++i) {
                list += i ? "," : "";
                list += TypedReal(k < 5 ? 1 : 300);
            }
            all.push_back(list);
        }
        for (const std::string& kernel : all) {
            add("photo.bmp", "--filter " + kernel);
            add("tall.bmp", "--filter " + kernel);
        }
        add("tiny.bmp", "--filter " + kernels[0]);
    }

    for (const char* channel : {"r", "g", "b", "all"})
        for (const int contrast : {-100, -99, -50, -1, 0, 1, 33, 50, 90, 99, 100})
            add("photo.bmp", "--tone " + std::string(channel) + "," + std::to_string(Between(-100, 100)) + "," +
                                 std::to_string(contrast));

    for (const std::string& c : cases)
        std::printf("%s\n", c.c_str());
    return 0;
}
