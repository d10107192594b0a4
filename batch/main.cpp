#include "batch/Batch.h"

#include <iostream>

int main(int argc, char** argv)
{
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
