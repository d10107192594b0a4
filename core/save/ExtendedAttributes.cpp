/*
 * Copies the extended attributes of one open file onto another. It lists the source's names and
 * sets each value on the target, then removes any attribute of the target that the source lacks.
 * Names and values are each read by first asking for the size and then reading, and the read is
 * tried again when the size grew in between (ERANGE).
 */
#include "core/save/ExtendedAttributes.h"

#include "core/save/FileIo.h"

#include <algorithm>
#include <string>
#include <vector>

#include <sys/xattr.h>

namespace save {

namespace {

// A filesystem that has no extended attributes at all.
bool NoAttributes(int error) { return error == ENOTSUP || error == ENOSYS; }

std::vector<std::string> AttributeNames(int fd, bool& ok)
{
    ok = true;
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            // A filesystem without extended attributes gives an empty list that still counts as
            // success.
            ok = NoAttributes(errno);
            return {};
        }
        list.resize(static_cast<size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            ok = false;
            return {};
        }
    }
    std::vector<std::string> names;
    for (size_t start = 0; start < list.size();) {
        // The list is a run of names, each ended by a NUL, and empty pieces are skipped. For
        // example, "a\0bc\0" gives a and bc.
        const size_t end = std::find(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(), '\0') - list.begin();
        if (end > start)
            names.emplace_back(list.data() + start, end - start);
        start = end + 1;
    }
    return names;
}

bool AttributeValue(int fd, const std::string& name, std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        // A size of 0 needs no second call, since there is nothing to read.
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

}  // namespace

Given CopyAttributes(int from, int to, std::error_code& cause)
{
    bool ok = true;
    const std::vector<std::string> names = AttributeNames(from, ok);
    if (!ok) {
        cause = Cause();
        return Given::Failed;
    }
    std::vector<char> value;
    for (const std::string& name : names)
        if (!AttributeValue(from, name, value) || ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return Given::NotAll;
    // The target's names are listed after the values are set, so anything it held before is
    // removed unless the source has it, such as an inherited default ACL. ENODATA means that
    // attribute is already gone.
    for (const std::string& name : AttributeNames(to, ok))
        if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(to, name.c_str()) != 0 &&
            errno != ENODATA)
            return Given::NotAll;
    return Given::All;
}

}  // namespace save
