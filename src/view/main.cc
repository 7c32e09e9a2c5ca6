// pelmar-view FILE.BBS: shows a display file as the callers of the board see it.
#include <string>
#include <vector>

#include "view/view.h"

int main(int argc, char** argv) {
  return pelmar::view::RunView(std::vector<std::string>(argv + 1, argv + argc));
}
