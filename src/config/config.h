// PELMAR.CFG: where the board list is, what the display file is called, which areas to list.
#ifndef PELMAR_CONFIG_CONFIG_H_
#define PELMAR_CONFIG_CONFIG_H_

#include <string>
#include <string_view>

#include "files/run_files.h"

namespace pelmar {

inline constexpr std::string_view kConfigFileName = "PELMAR.CFG";

// The AreaList value that lists every area code.
inline constexpr std::string_view kAllAreas = "0";

struct Configuration {
  // Line 1, as written: blanks are part of the name. Of a line longer than kMaxNameLength,
  // only the first kMaxNameLength + 1 characters are kept: too long a name all the same.
  std::string board_list;
  // Line 2, kept as line 1; the display file is this with ".BBS" appended.
  std::string base_name;
  // Every entry line after line 2 followed by ",", up to the first line that is exactly
  // "0", which makes it "0" (all areas). Entries 212 and 415 give "212,415,".
  std::string area_list;
};

// Reads PELMAR.CFG in the current directory and takes the run's lock on it (held by
// `files` until the run ends); no file stays open for reading afterwards. Throws
// RunError: "File not found" when there is none, "Permission denied" when another run
// holds the lock, "Input past end of file" when it has fewer than two lines.
Configuration ReadConfiguration(RunFiles& files);

}  // namespace pelmar

#endif  // PELMAR_CONFIG_CONFIG_H_
