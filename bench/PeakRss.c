/* Runs a program and prints its peak resident set in KiB (ru_maxrss of
 * wait4). The benchmarks start programs through this small launcher because
 * a child's ru_maxrss also counts the memory of the process it was spawned
 * from, up to its exec; from here that is only this launcher's few pages.
 * The program's own output goes to /dev/null.
 *
 *   bmpedit_peak_rss PROGRAM [ARGUMENTS...]
 * Exit status: the program's, or 127 when it could not be started. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bmpedit_peak_rss PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, argv[1], &actions, NULL, argv + 1, environ) != 0)
        return 127;
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        return 127;
    printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
