// Recovery copies for tests: a copy of a document, and editors that wrote
// copies and died. Such an editor is a child process that opens a store,
// writes and ends with _exit, its store never closed, as a killed editor
// ends: its lock goes with it, its files stay. Qt-free.
#pragma once

#include "core/RecoveryStore.h"
#include "support/TestImages.h"

#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace testrecovery {

inline RecoveryCopy CopyOf(const ImageDocument& doc, const std::string& fileName, bool untitled = false,
                           RgbColor background = 0xFFFFFF)
{
    RecoveryCopy copy;
    copy.Document = testimg::Copy(doc);
    copy.Document.FileName = fileName;
    copy.Document.Untitled = untitled;
    copy.Background = background;
    return copy;
}

// Runs body in a child process that ends with _exit, so that no destructor
// of what body leaves runs; true when the child ended with status 0.
inline bool InChild(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An editor that wrote copies in folder, each in turn, and died; false when
// it could not.
inline bool LeaveCopies(const std::string& folder, const std::vector<const RecoveryCopy*>& copies)
{
    return InChild([&] {
        std::error_code error;
        RecoveryStore* store = RecoveryStore::Open(folder, error).release();   // never closed
        if (!store)
            return false;
        for (const RecoveryCopy* copy : copies)
            if (store->Write(*copy))
                return false;
        return true;
    });
}

inline bool LeaveCopy(const std::string& folder, const RecoveryCopy& copy)
{
    return LeaveCopies(folder, {&copy});
}

}  // namespace testrecovery
