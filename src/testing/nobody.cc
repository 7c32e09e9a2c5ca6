/*
 * Forks a child that drops to user nobody before it acts and hands back its result as an exit
 * code, so the test process itself keeps its own user.
 */
#include "testing/nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar::testing {

void BecomeNobody() {
  // Groups go first: once setuid() has given up root, the other two calls would be refused.
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

int AsNobody(const std::function<int()>& act) {
  const pid_t pid = fork();
  if (pid == 0) {
    BecomeNobody();
    _exit(act());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool NobodyCanRun(const std::string& binary) {
  const pid_t child = fork();
  if (child == 0) {
    BecomeNobody();
    _exit(access(binary.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pelmar::testing
