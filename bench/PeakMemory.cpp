// Peak resident memory of bmpedit-batch on a 2048 x 2048 image: each case
// runs the tool as a child process and takes its peak from wait4
// (ru_maxrss, through the small launcher bench/PeakRss.c). Next to it stands the bound no case may pass: the tool's own
// footprint (the same run on a 1 x 1 image) plus the pixel buffers the case
// holds at once (the old and the new for an operation that builds a new
// buffer) plus a small allowance for working rows. A case above its bound is
// reported as an error.
#include "bench/Bench.h"
#include "core/Bmp.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct PeakCase {
    const char* Name;
    int Buffers;                     // full-size pixel buffers held at once
    std::vector<std::string> Args;   // "IN" is the 2048 x 2048 file; the target is added last
    bool InPlace = false;            // the target exists with a second name: it is written in place
};

// One line a case, e.g. {"rotate_30", 2, {"--rotate", "30", "IN"}}.
const std::vector<PeakCase> Cases = {
    {"load_save", 1, {"IN"}},
    // The backup of the old file is made and put back through a small
    // buffer: no second copy of the picture.
    {"load_save_in_place", 1, {"IN"}, true},
    {"new", 1, {"new:2048,2048"}},
    {"rotate_30", 2, {"--rotate", "30", "IN"}},
    {"rotate_90_resize", 2, {"--rotate", "90,resize", "IN"}},
    {"scale_down", 2, {"--scale", "1500,1500", "IN"}},
    {"scale_same", 2, {"--scale", "2048,2048", "IN"}},
    {"tone", 1, {"--tone", "all,20,30", "IN"}},
    {"invert_flip", 1, {"--invert", "--flip-h", "--flip-v", "IN"}},
    {"blur", 1, {"--blur", "IN"}},
    {"filter_7", 2, {"--filter", "7:0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,"
                                 "0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,"
                                 "0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,"
                                 "0.02,0.02,0.02,0.02,0.02,0.02,0.02", "IN"}},
};

constexpr double MiB = 1024.0 * 1024.0;
constexpr long RowAllowance = 1 << 20;   // working rows and allocator slack
constexpr long BufferBytes = 3L * bench::Side * bench::Side;

std::string ShmFile(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    return (dir / ("bmpedit-bench-" + std::to_string(::getpid()) + "-" + name)).string();
}

// The 2048 x 2048 source and the target, removed at the end of the run.
struct Files {
    std::string In = ShmFile("peak-in.bmp");
    std::string Out = ShmFile("peak-out.bmp");
    std::string SecondName = ShmFile("peak-out-second.bmp");
    Files()
    {
        const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side, 3);
        if (SaveDocument(doc, In) != BmpError::None)
            std::fprintf(stderr, "PeakMemory: cannot write %s\n", In.c_str());
    }
    ~Files()
    {
        std::filesystem::remove(In);
        std::filesystem::remove(Out);
        std::filesystem::remove(SecondName);
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// Gives the target a second name (made from the source when missing), so
// that a save writes it in place; or takes that name away.
bool SetSecondName(bool inPlace)
{
    Files& files = TheFiles();
    std::error_code e;
    std::filesystem::remove(files.SecondName, e);
    if (!inPlace)
        return true;
    if (!std::filesystem::exists(files.Out))
        std::filesystem::copy_file(files.In, files.Out, e);
    return !e && ::link(files.Out.c_str(), files.SecondName.c_str()) == 0;
}

// Runs the tool with args (target appended) through the launcher; returns
// the tool's peak resident set in bytes, or -1 when it did not succeed.
long PeakOfRun(const std::vector<std::string>& args, bool inPlace = false)
{
    if (!SetSecondName(inPlace))
        return -1;
    std::vector<std::string> words = {BMPEDIT_PEAK_RSS_BINARY, BMPEDIT_BATCH_BINARY};
    for (const std::string& arg : args)
        words.push_back(arg == "IN" ? TheFiles().In : arg);
    words.push_back(TheFiles().Out);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; spawned == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return -1;
    return std::stol(text) * 1024L;
}

long Baseline()
{
    static const long baseline = PeakOfRun({"new:1,1"});
    return baseline;
}

void BM_PeakMemory(benchmark::State& state, const PeakCase& c)
{
    long peak = 0;
    for (auto _ : state) {
        const long run = PeakOfRun(c.Args, c.InPlace);
        if (run < 0) {
            state.SkipWithError("bmpedit-batch failed");
            return;
        }
        peak = std::max(peak, run);
    }
    const long baseline = Baseline();
    const long bound = baseline + c.Buffers * BufferBytes + RowAllowance;
    state.counters["peak_MiB"] = static_cast<double>(peak) / MiB;
    state.counters["bound_MiB"] = static_cast<double>(bound) / MiB;
    state.counters["tool_MiB"] = static_cast<double>(baseline) / MiB;
    state.counters["buffers"] = c.Buffers;
    if (baseline < 0 || peak > bound) {
        char text[160];
        std::snprintf(text, sizeof text, "peak %.1f MiB is above the bound %.1f MiB (tool %.1f + %d x 12 MiB + rows)",
                      static_cast<double>(peak) / MiB, static_cast<double>(bound) / MiB,
                      static_cast<double>(baseline) / MiB, c.Buffers);
        state.SkipWithError(text);
    }
}

const int Registered = [] {
    for (const PeakCase& c : Cases)
        benchmark::RegisterBenchmark((std::string("BM_PeakMemory/") + c.Name).c_str(), BM_PeakMemory, c)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}();

}  // namespace
