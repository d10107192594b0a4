// Extended attributes (ACLs and security labels are extended attributes)
// given from an old file to the new one that replaces it.
#pragma once

#include <system_error>

namespace save {

// What became of giving a new file something the old file has.
enum class Given {
    All,
    NotAll,   // something could not be given: the in-place way keeps it all
    Failed,   // the cause says why
};

// Gives to the extended attributes of from, and only those (a default ACL
// of the folder inherited by the new file goes again). An attribute that
// cannot be read or set (another namespace's, a label this process may not
// give) is NotAll. A filesystem without extended attributes has none to
// give.
Given CopyAttributes(int from, int to, std::error_code& cause);

}  // namespace save
