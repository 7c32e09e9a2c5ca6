// pelmar_timer: runs one command in a folder and prints what it cost.
//   pelmar_timer DIR COMMAND [ARGS...]
// prints one line "wall_ms user_ms sys_ms peak_rss_kib exit_code". The command's own
// output goes to /dev/null. Peak RSS is that of the largest single process of the
// command (the command itself or any child it waited for).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

double Millis(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: pelmar_timer DIR COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const double start = Now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(argv[1]) != 0) _exit(126);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 1;
    }
  }
  const double wall = Now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.3f %.3f %.3f %ld %d\n", wall, Millis(usage.ru_utime), Millis(usage.ru_stime),
              usage.ru_maxrss, code);
  return 0;
}
