// pelmar-view FILE.BBS: shows a display file as the callers of the board see it.
#include "host/user_files.h"
#include "view/view.h"

int main(int argc, char** argv) {
  return pelmar::view::RunView(pelmar::CommandLineArguments(argc, argv));
}
