// The address space of this process capped at what it uses now plus some
// headroom, so that the next large allocation fails as it would on a
// machine out of memory. Without the sanitizers only: they reserve address
// space of their own (BMPEDIT_ADDRESS_SPACE_LIMITS tells).
#pragma once

#include <cstddef>
#include <fstream>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BMPEDIT_ADDRESS_SPACE_LIMITS 1
#endif

namespace addressspace {

// The address space in use, from /proc/self/statm.
inline size_t InUse()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Caps the address space until the object goes. Every large block is mapped
// afresh and returned on release from then on, so that the cap meets
// exactly the allocations made under it. Memory that the process freed
// before, still mapped, may be handed out again under the cap: a test that
// uses it runs in a process of its own (ctest starts one for each case).
class Cap {
public:
    explicit Cap(size_t headroom)
    {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        ::getrlimit(RLIMIT_AS, &before_);
        rlimit limit = before_;
        limit.rlim_cur = InUse() + headroom;
        set_ = ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~Cap()
    {
        if (set_)
            ::setrlimit(RLIMIT_AS, &before_);
    }
    Cap(const Cap&) = delete;
    Cap& operator=(const Cap&) = delete;

    bool IsSet() const { return set_; }

private:
    rlimit before_{};
    bool set_ = false;
};

}  // namespace addressspace
