#include "core/PixelBuffer.h"

#include <cstdlib>
#include <mutex>

#include <sys/mman.h>

namespace {

constexpr size_t LargePage = size_t{2} << 20;

// The large buffers released last, newest at the back, for AllocatePixels to
// hand out again.
class KeptBuffers {
public:
    // A kept buffer of exactly size bytes, or null.
    void* Take(size_t size)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (int i = count_ - 1; i >= 0; --i)
            if (kept_[i].Size == size) {
                void* bits = kept_[i].Bits;
                Remove(i);
                return bits;
            }
        return nullptr;
    }

    // Keeps bits, releasing the oldest kept buffer when there is no room.
    void Keep(void* bits, size_t size)
    {
        void* released = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (count_ == Capacity) {
                released = kept_[0].Bits;
                Remove(0);
            }
            kept_[count_++] = {bits, size};
        }
        std::free(released);
    }

    size_t Bytes()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        size_t bytes = 0;
        for (int i = 0; i < count_; ++i)
            bytes += kept_[i].Size;
        return bytes;
    }

    // Gives every kept buffer back; false when there was none.
    bool Release()
    {
        Buffer released[Capacity];
        int count;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            count = count_;
            for (int i = 0; i < count_; ++i)
                released[i] = kept_[i];
            count_ = 0;
        }
        for (int i = 0; i < count; ++i)
            std::free(released[i].Bits);
        return count > 0;
    }

private:
    static constexpr int Capacity = 2;
    struct Buffer {
        void* Bits = nullptr;
        size_t Size = 0;
    };

    void Remove(int i)
    {
        for (; i + 1 < count_; ++i)
            kept_[i] = kept_[i + 1];
        --count_;
    }

    std::mutex mutex_;
    Buffer kept_[Capacity];
    int count_ = 0;
};

// Never destroyed: a buffer may be released after the end of main.
KeptBuffers& Kept()
{
    static KeptBuffers* const kept = new KeptBuffers;
    return *kept;
}

void* AllocateLarge(size_t size)
{
    void* bits = nullptr;
    if (::posix_memalign(&bits, LargePage, size) != 0)
        return nullptr;
#if defined(MADV_HUGEPAGE)
    ::madvise(bits, size, MADV_HUGEPAGE);   // a kernel without large pages refuses; nothing is lost
#endif
    return bits;
}

}  // namespace

void PixelBufferRelease::operator()(uint8_t* bits) const noexcept
{
    if (bits && Size > 0)
        Kept().Keep(bits, Size);
    else
        std::free(bits);
}

PixelBuffer AllocatePixels(size_t size) noexcept
{
    if (size < LargePage) {
        void* bits = nullptr;
        if (::posix_memalign(&bits, 64, size > 0 ? size : 1) != 0)
            return nullptr;
        return PixelBuffer(static_cast<uint8_t*>(bits));
    }
    void* bits = Kept().Take(size);
    if (!bits)
        bits = AllocateLarge(size);
    if (!bits && Kept().Release())
        bits = AllocateLarge(size);
    return PixelBuffer(static_cast<uint8_t*>(bits), PixelBufferRelease{bits ? size : 0});
}

size_t KeptPixelBytes() noexcept
{
    return Kept().Bytes();
}
