#include "batch/Batch.h"

#include <clocale>
#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A file size limit fails a save with EFBIG (reported) instead of
    // killing the tool; the system's reasons come in the user's language.
    std::signal(SIGXFSZ, SIG_IGN);
    std::setlocale(LC_MESSAGES, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return batch::Run(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "bmpedit-batch: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "bmpedit-batch: " << e.what() << "\n";
    }
    return batch::ExitFailed;
}
