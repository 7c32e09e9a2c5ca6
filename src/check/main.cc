// pelmar-check [--all] [FOLDER]: explains which boards a run lists, and why not the others.
#include "check/check.h"
#include "host/user_files.h"

int main(int argc, char** argv) {
  return pelmar::check::RunCheck(pelmar::CommandLineArguments(argc, argv));
}
