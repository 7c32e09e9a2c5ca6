// Test support on POSIX: a folder ready for a run, the bulletins runs write, and runs of the
// real program in a folder of their own.
#ifndef PELMAR_TESTING_RUN_FOLDER_H_
#define PELMAR_TESTING_RUN_FOLDER_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/child_program.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {

// The name under which a run writes the display file's new copy.
inline constexpr std::string_view kCopySuffix = ".pelmar-new";

// What a folder holds after a run that cleaned up: its inputs and the display file.
inline const std::vector<std::string> kCleanFolder = {"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"};

// Makes `dir` a folder ready for a run: PELMAR.CFG naming BOARDS.LST, SUPPORT and `areas`,
// and a board list of `boards` support boards.
void MakeRunFolder(const std::string& dir, int boards, const std::string& areas = "0");

// The display file a run of `boards` boards writes, and another one, from a run that lists
// area 415 only: last night's bulletin.
struct Bulletins {
  std::string old_one;
  std::string new_one;
};
// Makes both in folders under `scratch`, which it removes again.
Bulletins MakeBulletins(const std::string& scratch, int boards);

// How the pelmar binary starts in `folder`: with only its standard files open, standard
// input from /dev/null and standard output captured; `in_child` runs in the child before.
ProgramSetup PelmarIn(const std::string& folder, const std::function<void()>& in_child = {});

// A run of the pelmar binary in `folder`, as PelmarIn() starts it, to its end.
RunResult RunPelmarIn(const std::string& folder, const std::function<void()>& in_child = {});

// The inode number of `path`, or 0.
ino_t InodeOf(const std::string& path);

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_RUN_FOLDER_H_
