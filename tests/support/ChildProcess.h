// Runs a piece of a test in a child process that meets a fault from the
// kernel itself, so that the code under test sees it exactly as it would on
// a real machine, with no seam in that code:
//   - a file size limit (RLIMIT_FSIZE with SIGXFSZ ignored): a write beyond
//     it fails with EFBIG, as on a disk that is full;
//   - a refused rename (a seccomp filter makes rename, renameat and
//     renameat2 fail with a given errno), as when the final replace of a
//     save fails;
//   - one more system call that fails with a given errno (e.g. fsync with
//     EIO, as a disk that fails to write back);
//   - no unnamed files (a seccomp filter makes every open with O_TMPFILE
//     fail with a given errno), as on a filesystem that has none;
//   - an unprivileged user: the child drops to a given user and group
//     (root only), since root passes every permission check;
//   - an action of the parent at a chosen system call of the child (the
//     child runs under ptrace), e.g. cutting a file short between the moment
//     the reader measured it and the moment it reads the pixels.
// The child hands back the string its body returns; it ends with _exit, so
// nothing of the parent's state (buffers, atexit handlers, leak checks) runs
// twice. Qt-free; x86-64 and other Linux targets with seccomp. A GoogleTest
// file that meets kernel faults through it is named KernelFault*: a build
// run under an emulator, which has none of them, leaves those files out.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace child {

// A system call of the child at its entry.
struct SyscallEntry {
    pid_t Pid = 0;
    uint64_t Number = 0;
    uint64_t Args[6] = {};
};

struct Options {
    // The child's soft file size limit in bytes; 0 for none.
    uint64_t FileSizeLimit = 0;
    // The errno every rename of the child fails with; 0 for none.
    int RenameErrno = 0;
    // A system call (by number) that always fails with FailingCallErrno;
    // -1 for none.
    long FailingCall = -1;
    int FailingCallErrno = 0;
    // More such calls, each with its errno (as a filesystem without
    // extended attributes fails all four attribute calls).
    std::vector<std::pair<long, int>> FailingCalls;
    // The errno every open with O_TMPFILE fails with; 0 for none.
    int TmpFileErrno = 0;
    // The user and group the child runs as (no supplementary groups); -1
    // keeps the parent's.
    int64_t User = -1;
    int64_t Group = -1;
    // One supplementary group the child keeps; -1 for none.
    int64_t OtherGroup = -1;
    // Runs in the parent at the entry of each system call of the child until
    // it returns true (it has acted); the child is stopped meanwhile.
    std::function<bool(const SyscallEntry&)> OnSyscall;
    // The child is killed after this many seconds.
    unsigned TimeLimit = 60;
};

struct Result {
    bool Exited = false;   // ended by _exit, not by a signal
    int Status = -1;       // its exit code, or the signal that ended it
    std::string Output;    // what the body returned
    bool Acted = false;    // OnSyscall returned true
};

// The path behind a file descriptor of a process ("" when there is none).
inline std::string FdPath(pid_t pid, uint64_t fd)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char buffer[4096];
    const ssize_t size = ::readlink(link.c_str(), buffer, sizeof buffer);
    return size > 0 ? std::string(buffer, static_cast<size_t>(size)) : std::string();
}

namespace detail {

#if defined(__x86_64__)
inline constexpr uint32_t AuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t AuditArch = AUDIT_ARCH_AARCH64;
#else
#error "add the audit architecture of this target"
#endif

inline constexpr sock_filter Allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);

inline constexpr sock_filter FailWith(int error)
{
    return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
}

// Installs a seccomp filter: calls of another architecture pass, and body
// runs with the call number loaded. Copies into a fixed array, since the
// child of a fork must not allocate.
inline bool InstallCallFilter(std::initializer_list<sock_filter> body)
{
    sock_filter filter[32] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AuditArch, 1, 0),
        Allow,
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    constexpr size_t prologue = 4;
    if (body.size() > std::size(filter) - prologue)
        return false;
    std::copy(body.begin(), body.end(), filter + prologue);
    sock_fprog program{static_cast<unsigned short>(prologue + body.size()), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

inline bool RefuseRenames(int error)
{
#ifdef __NR_rename
    constexpr uint32_t plainRename = __NR_rename;
#else
    constexpr uint32_t plainRename = __NR_renameat;
#endif
    return InstallCallFilter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, plainRename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        Allow,
        FailWith(error),
    });
}

inline bool RefuseCall(uint32_t number, int error)
{
    return InstallCallFilter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1),
        FailWith(error),
        Allow,
    });
}

inline bool RefuseCalls(const std::vector<std::pair<long, int>>& calls)
{
    for (const auto& [number, error] : calls)
        if (!RefuseCall(static_cast<uint32_t>(number), error))
            return false;
    return true;
}

inline bool RefuseUnnamedFiles(int error)
{
#ifdef __NR_open
    constexpr uint32_t plainOpen = __NR_open;
#else
    constexpr uint32_t plainOpen = __NR_openat;
#endif
    // The low 32 bits of an argument (little-endian targets only).
    constexpr uint32_t openatFlags = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
    constexpr uint32_t openFlags = offsetof(seccomp_data, args) + 1 * sizeof(uint64_t);
    constexpr uint32_t unnamed = O_TMPFILE & ~O_DIRECTORY;
    return InstallCallFilter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, plainOpen, 3, 0),
        Allow,
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, openatFlags),
        BPF_STMT(BPF_JMP | BPF_JA, 1),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, openFlags),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, unnamed),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unnamed, 0, 1),
        FailWith(error),
        Allow,
    });
}

inline bool DropTo(int64_t user, int64_t group, int64_t otherGroup)
{
    const auto gid = static_cast<gid_t>(group);
    const auto uid = static_cast<uid_t>(user);
    const auto other = static_cast<gid_t>(otherGroup);
    return (group < 0 || (::setgroups(otherGroup < 0 ? 0 : 1, &other) == 0 && ::setresgid(gid, gid, gid) == 0)) &&
           (user < 0 || ::setresuid(uid, uid, uid) == 0);
}

inline bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// Exit codes of a child that could not set itself up.
constexpr int SetupFailed = 120;
constexpr int BodyThrew = 121;

[[noreturn]] inline void RunChild(int out, const std::function<std::string()>& body, const Options& options)
{
    ::alarm(options.TimeLimit);
    if (options.OnSyscall) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(SetupFailed);
        ::raise(SIGSTOP);   // the parent sets its options, then lets us go on
    }
    if (options.FileSizeLimit) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = options.FileSizeLimit;
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(SetupFailed);
    }
    if (options.RenameErrno && !RefuseRenames(options.RenameErrno))
        ::_exit(SetupFailed);
    if (options.FailingCall >= 0 &&
        !RefuseCall(static_cast<uint32_t>(options.FailingCall), options.FailingCallErrno))
        ::_exit(SetupFailed);
    if (options.TmpFileErrno && !RefuseUnnamedFiles(options.TmpFileErrno))
        ::_exit(SetupFailed);
    if (!RefuseCalls(options.FailingCalls))
        ::_exit(SetupFailed);
    if (!DropTo(options.User, options.Group, options.OtherGroup))
        ::_exit(SetupFailed);
    std::string output;
    int code = 0;
    try {
        output = body();
    } catch (const std::exception& e) {
        output = std::string("exception: ") + e.what();
        code = BodyThrew;
    } catch (...) {
        output = "exception";
        code = BodyThrew;
    }
    // (A file size limit applies to regular files, not to this pipe.)
    ::_exit(WriteAll(out, output) ? code : SetupFailed);
}

}  // namespace detail

// Runs body in a forked child under the given faults. A child that could not
// set a fault up exits with code 120; one whose body threw, with 121.
inline Result Run(const std::function<std::string()>& body, const Options& options = {})
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(pipeFds[0]);
        detail::RunChild(pipeFds[1], body, options);
    }
    ::close(pipeFds[1]);
    Result result;
    int status = 0;
    if (options.OnSyscall) {
        // Wait for the child's own stop, then go from system call to system
        // call; signals other than our stops are handed on to the child.
        if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
            throw std::runtime_error("the traced child did not stop");
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int deliver = 0;
        for (;;) {
            ::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
            deliver = 0;
            if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status))
                break;
            if (!WIFSTOPPED(status))
                continue;
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                deliver = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
                continue;
            }
            if (result.Acted)
                continue;
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
                info.op != PTRACE_SYSCALL_INFO_ENTRY)
                continue;
            SyscallEntry entry;
            entry.Pid = pid;
            entry.Number = info.entry.nr;
            for (int i = 0; i < 6; ++i)
                entry.Args[i] = info.entry.args[i];
            result.Acted = options.OnSyscall(entry);
        }
    }
    // A traced child writes its output after the body; it must stay under
    // the pipe's capacity (64 KiB), as the parent reads it only at the end.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.Output.append(buffer, static_cast<size_t>(got));
    }
    if (!options.OnSyscall)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    ::close(pipeFds[0]);
    result.Exited = WIFEXITED(status);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    return result;
}

}  // namespace child
