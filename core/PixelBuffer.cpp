#include "core/PixelBuffer.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t LargePage = size_t{2} << 20;

size_t PageRounded(size_t size)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// A large buffer is mapped on its own, so that releasing it gives its memory
// back to the system and the cache below is the only one that keeps any:
// what is not in it is fresh. Under AddressSanitizer it comes from the C
// library instead, whose blocks the sanitizer guards.
#if defined(__SANITIZE_ADDRESS__)
void* MapLarge(size_t size)
{
    void* bits = nullptr;
    return ::posix_memalign(&bits, LargePage, size) == 0 ? bits : nullptr;
}

void UnmapLarge(void* bits, size_t) { std::free(bits); }
#else
void* MapLarge(size_t size)
{
    const size_t length = PageRounded(size);
    void* const mapped = ::mmap(nullptr, length + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // The 2 MiB-aligned length bytes of the mapping stay; the rest before
    // and after them goes.
    uint8_t* const first = static_cast<uint8_t*>(mapped);
    const size_t head = (LargePage - reinterpret_cast<uintptr_t>(first) % LargePage) % LargePage;
    if (head > 0)
        ::munmap(first, head);
    ::munmap(first + head + length, LargePage - head);
    return first + head;
}

void UnmapLarge(void* bits, size_t size) { ::munmap(bits, PageRounded(size)); }
#endif

// A fresh large buffer: on a 2 MiB boundary, where large pages fit.
void* AllocateLarge(size_t size)
{
    void* const bits = MapLarge(size);
#if defined(MADV_HUGEPAGE)
    if (bits)
        ::madvise(bits, size, MADV_HUGEPAGE);   // a kernel without large pages refuses; nothing is lost
#endif
    return bits;
}

// Faults every page of a fresh buffer in: in one call where the kernel has
// it, else by a write to each page. False when the kernel has no memory for
// them.
bool Touch(void* bits, size_t size)
{
#if defined(MADV_POPULATE_WRITE)
    if (::madvise(bits, PageRounded(size), MADV_POPULATE_WRITE) != 0 && errno != EINVAL)
        return false;
#endif
    // Cheap where the call above faulted the pages in; needed where it is
    // unknown or, as under an emulator, taken and ignored.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    volatile uint8_t* const bytes = static_cast<uint8_t*>(bits);
    for (size_t offset = 0; offset < size; offset += page)
        bytes[offset] = 0;
    return true;
}

// The large buffers released last or made ready, newest at the back, for
// AllocatePixels to hand out again, and the thread that makes them ready.
class PixelCache {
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
        Buffer released;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released = KeepLocked(bits, size);
        }
        if (released.Bits)
            UnmapLarge(released.Bits, released.Size);
    }

    // Gives every kept buffer back and stops the preparing; false when there
    // was nothing to give back.
    bool Release()
    {
        Buffer released[Capacity];
        int count;
        bool wasPreparing;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++generation_;
            readySize_ = 0;
            count = count_;
            for (int i = 0; i < count_; ++i)
                released[i] = kept_[i];
            count_ = 0;
            wasPreparing = preparing_;
            preparingEnded_.wait(lock, [this] { return !preparing_; });
        }
        for (int i = 0; i < count; ++i)
            UnmapLarge(released[i].Bits, released[i].Size);
        return count > 0 || wasPreparing;
    }

    void KeepReady(size_t size)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        readySize_ = size >= LargePage ? size : 0;
        if (!NeedsPreparing())
            return;
        if (!hasThread_) {
            try {
                std::thread([this] { Prepare(); }).detach();
                hasThread_ = true;
            } catch (...) {
                return;   // no thread to be had: the buffers are made when they are needed
            }
        }
        preparing_ = true;
        wake_.notify_all();
    }

    void WaitReady()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        preparingEnded_.wait(lock, [this] { return !preparing_; });
    }

    size_t Bytes(size_t size)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        size_t bytes = 0;
        for (int i = 0; i < count_; ++i)
            bytes += size == 0 || kept_[i].Size == size ? kept_[i].Size : 0;
        return bytes;
    }

    // A child of fork has only the thread that called it: the cache is held
    // across the fork so that the child gets it whole, and the child forgets
    // the preparing thread it does not have, with the waits that thread was
    // in, and starts its own when it needs one.
    void BeforeFork() { mutex_.lock(); }
    void AfterForkInParent() { mutex_.unlock(); }
    void AfterForkInChild()
    {
        hasThread_ = false;
        preparing_ = false;
        new (&wake_) std::condition_variable;
        new (&preparingEnded_) std::condition_variable;
        mutex_.unlock();
    }

private:
    // A command takes two buffers of its image's size at most (its copy and
    // its new image, or its copy and its picture for the screen) and gives
    // one back after the session asked for more (the picture it replaced):
    // room for one more than are made ready.
    static constexpr int Capacity = 3;
    static constexpr int Ready = 2;
    struct Buffer {
        void* Bits = nullptr;
        size_t Size = 0;
    };

    // The body of the preparing thread, which lives as long as the process
    // once it is started: asked to, it makes buffers of the size asked for
    // until Ready of them are kept, the size is no longer wanted, or memory
    // runs short, then waits to be asked again.
    void Prepare()
    {
#if defined(SCHED_BATCH)
        // Woken at the end of a command, the thread must not take the
        // processor from the one that is about to show its result.
        const sched_param batch{};
        ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
#endif
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return preparing_; });
            while (NeedsPreparing()) {
                const size_t size = readySize_;
                const uint64_t generation = generation_;
                lock.unlock();
                void* bits = AllocateLarge(size);
                if (bits && !Touch(bits, size)) {
                    UnmapLarge(bits, size);
                    bits = nullptr;
                }
                lock.lock();
                if (!bits) {
                    readySize_ = 0;   // memory is short: nothing more until asked again
                    break;
                }
                Buffer released{bits, size};
                if (generation == generation_ && size == readySize_ && CountOf(size) < Ready)
                    released = KeepLocked(bits, size);
                if (released.Bits) {
                    lock.unlock();
                    UnmapLarge(released.Bits, released.Size);
                    lock.lock();
                }
            }
            preparing_ = false;
            preparingEnded_.notify_all();
        }
    }

    bool NeedsPreparing() const { return readySize_ > 0 && CountOf(readySize_) < Ready; }

    int CountOf(size_t size) const
    {
        int count = 0;
        for (int i = 0; i < count_; ++i)
            count += kept_[i].Size == size ? 1 : 0;
        return count;
    }

    // Keeps bits; returns the oldest buffer when it had to make room.
    Buffer KeepLocked(void* bits, size_t size)
    {
        Buffer released;
        if (count_ == Capacity) {
            released = kept_[0];
            Remove(0);
        }
        kept_[count_++] = {bits, size};
        return released;
    }

    void Remove(int i)
    {
        for (; i + 1 < count_; ++i)
            kept_[i] = kept_[i + 1];
        --count_;
    }

    std::mutex mutex_;
    std::condition_variable wake_;             // preparing_ was set
    std::condition_variable preparingEnded_;   // preparing_ was cleared
    Buffer kept_[Capacity];
    int count_ = 0;
    size_t readySize_ = 0;       // what KeepPixelsReady asked for; 0: nothing
    bool hasThread_ = false;     // the preparing thread was started
    bool preparing_ = false;     // and makes buffers ready
    uint64_t generation_ = 0;    // counts releases: a buffer made before one is not kept
};

// Never destroyed: a buffer may be released after the end of main, and the
// preparing thread runs until the process ends.
PixelCache& Cache()
{
    static PixelCache* const cache = new PixelCache;
    static const bool forkHandled = ::pthread_atfork([] { cache->BeforeFork(); },
                                                     [] { cache->AfterForkInParent(); },
                                                     [] { cache->AfterForkInChild(); }) == 0;
    (void)forkHandled;
    return *cache;
}

}  // namespace

void PixelBufferRelease::operator()(uint8_t* bits) const noexcept
{
    if (bits && Size > 0)
        Cache().Keep(bits, Size);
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
    void* bits = Cache().Take(size);
    if (!bits)
        bits = AllocateLarge(size);
    if (!bits && Cache().Release())
        bits = AllocateLarge(size);
    return PixelBuffer(static_cast<uint8_t*>(bits), PixelBufferRelease{bits ? size : 0});
}

void KeepPixelsReady(size_t size) noexcept
{
    Cache().KeepReady(size);
}

void ReleaseKeptPixels() noexcept
{
    Cache().Release();
}

void WaitForReadyPixels() noexcept
{
    Cache().WaitReady();
}

size_t KeptPixelBytes(size_t size) noexcept
{
    return Cache().Bytes(size);
}
