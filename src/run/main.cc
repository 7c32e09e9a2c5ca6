// pelmar: writes the support-board bulletin from the board list named in PELMAR.CFG.
#include <string>
#include <vector>

#include "run/command_line.h"

int main(int argc, char** argv) {
  return pelmar::PelmarMain(std::vector<std::string>(argv + 1, argv + argc));
}
