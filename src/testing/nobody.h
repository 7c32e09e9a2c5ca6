// Test support: running a child process as user nobody, the other user of the tests.
#ifndef PELMAR_TESTING_NOBODY_H_
#define PELMAR_TESTING_NOBODY_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace pelmar::testing {

inline constexpr uid_t kNobody = 65534;

// In a child: gives up every group and becomes user nobody; exit code 125 when it cannot.
void BecomeNobody();

// Runs `act` in a child process as user nobody and waits for it; the child's exit code.
int AsNobody(const std::function<int()>& act);

// Whether user nobody may run `binary`: not from a checkout that only its owner can reach
// (a clone under /root, a folder made by mktemp -d).
bool NobodyCanRun(const std::string& binary);

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_NOBODY_H_
