// Every operation that builds a new image allocates it before it touches the
// document, so a refused allocation leaves the document exactly as it was.
// The refusal comes from the kernel: a child process whose address space is
// capped a little above what it already uses.
#include "ops/filter/Filter.h"
#include "ops/Rotate.h"
#include "ops/Scale.h"
#include "support/AddressSpace.h"
#include "support/ChildProcess.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <new>

namespace {

struct GrowingOp {
    const char* Name;
    void (*Run)(Image&);   // needs several megabytes more than the 1000 x 1000 source
};

const GrowingOp GrowingOps[] = {
    {"NewImage", [](Image& d) { static_cast<ImageDocument&>(d).NewImage(MaxImageSide, MaxImageSide, 0); }},
    {"ScaleImage", [](Image& d) { ScaleImage(d, {MaxImageSide, MaxImageSide}); }},
    {"RotateImage", [](Image& d) { RotateImage(d, {.Angle = 45, .Resize = true, .Background = 0xFFFFFF}); }},
    {"ApplyFilter", [](Image& d) { ApplyFilter(d, FilterKernel{}); }},
};

TEST(OutOfMemory, ARefusedAllocationLeavesTheDocumentAsItWas)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address space cap";
#endif
    for (const GrowingOp& op : GrowingOps) {
        SCOPED_TRACE(op.Name);
        const child::Result result = child::Run([&op]() -> std::string {
            ImageDocument doc = testimg::RandomDocument(1000, 1000, 5);
            doc.FileName = "kept.bmp";
            const ImageDocument before = testimg::Copy(doc);
            const uint8_t* bits = doc.Bits.get();
            const addressspace::Cap cap(1 << 20);
            if (!cap.IsSet())
                return "no cap";
            try {
                op.Run(doc);
                return "not refused";
            } catch (const std::bad_alloc&) {
            }
            if (doc.Bits.get() != bits || !testimg::SameImage(doc, before) || doc.FileName != "kept.bmp")
                return "changed";
            return "kept";
        });
        EXPECT_TRUE(result.Exited);
        EXPECT_EQ(result.Output, "kept");
    }
}

}  // namespace
