// pelmar: writes the support-board bulletin from the board list named in PELMAR.CFG.
#include "run/run.h"

int main() { return pelmar::Run(); }
