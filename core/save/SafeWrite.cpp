#include "core/save/SafeWrite.h"

#include "core/save/InPlaceWrite.h"
#include "core/save/ReplaceWrite.h"
#include "core/save/Rollback.h"
#include "core/save/SaveTarget.h"

#include <sys/stat.h>

std::error_code WriteFileSafely(const std::string& path, save::Parts parts)
{
    uint64_t size = 0;
    for (std::span<const uint8_t> part : parts)
        size += part.size();
    save::SaveTarget target;
    if (std::error_code e = save::ReachTarget(path, target))
        return e;
    if (target.Exists()) {
        // An in-place save of the file that never finished is rolled back
        // before anything else: its backup holds the file's whole old bytes.
        if (std::error_code e = save::RollBackInterruptedSave(target.File.get(), target.Place).Error)
            return e;
        if (::fstat(target.File.get(), &target.Old) != 0)
            return save::Cause();
    }
    std::error_code cause;
    if (!target.Exists() || target.Old.st_nlink == 1) {
        if (save::Replace(target, parts, size, cause) != save::Replaced::WriteInPlace)
            return cause;
    }
    return save::WriteInPlace(target, parts, size);
}
