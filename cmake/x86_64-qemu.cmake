# The build machine's own compiler, with the tests run under qemu-x86_64 as
# an older processor (tools/test-x86-levels): tests/arch/qemu-x86-cpu.sh
# picks the processor model from BMPEDIT_QEMU_CPU at run time, so one build
# serves every model. Naming the system makes CMake treat the build as a
# cross build, which runs the tests through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
find_program(QEMU_X86_64 qemu-x86_64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/arch/qemu-x86-cpu.sh)
