// Reading, writing and syncing through a file descriptor: each goes on after
// a short count or an interruption, and a failure leaves its cause in errno.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include <sys/types.h>

namespace save {

// The bytes of a save: parts written one after another.
using Parts = std::span<const std::span<const uint8_t>>;

// An errno value as an error code of the system category.
inline std::error_code Cause(int error = errno) { return {error, std::system_category()}; }

// True when every byte went; written, when given, tells whether any did.
bool WriteFullyAt(int fd, const uint8_t* data, size_t size, off_t offset, bool* written = nullptr);

// True when every byte came; a file that ends first fails with EIO.
bool ReadFullyAt(int fd, uint8_t* data, size_t size, off_t offset);

// Writes the parts one after another from the start of the file; true when
// every byte went. written tells whether any byte did.
bool WriteParts(int fd, Parts parts, bool* written = nullptr);

// Copies the first size bytes of from over the start of to, inside the
// kernel where it can (no buffer in this process), else through a small
// buffer. The size of to is not changed, except where it was shorter.
bool CopyBytes(int from, int to, uint64_t size);

bool Sync(int fd);

// Takes the exclusive lock of the open file (flock), waiting while another
// holds it, up to about limitMs milliseconds; false when the wait ran out
// (EWOULDBLOCK) or the lock failed.
bool LockWithin(int fd, int limitMs);

}  // namespace save
