// pelmar-check [--all] [FOLDER]: explains which boards a run lists, and why not the others.
#include <string>
#include <vector>

#include "check/check.h"

int main(int argc, char** argv) {
  return pelmar::check::RunCheck(std::vector<std::string>(argv + 1, argv + argc));
}
