#include "config/config.h"

#include "text/line_reader.h"

namespace pelmar {

Configuration ReadConfiguration(RunFiles& files) {
  HostFile handle = files.OpenInput(kConfigFileName, FileRole::kConfig);
  files.LockRun(FileRole::kConfig);
  LineReader file(std::move(handle));
  Configuration config;
  // A name longer than any the DOS rules take is refused with "Bad file name" when it is
  // used, as any other: one more character than the longest shows that, and the rest of a
  // line of any length is never held.
  constexpr std::size_t kLongestKept = kMaxNameLength + 1;
  config.board_list = file.ReadLine(kLongestKept);
  config.base_name = file.ReadLine(kLongestKept);
  while (!file.AtEnd()) {
    std::string_view entry = file.ReadLine();
    if (entry == kAllAreas) {
      config.area_list = kAllAreas;
      break;
    }
    config.area_list += entry;
    config.area_list += ',';
  }
  file.Close();
  return config;
}

}  // namespace pelmar
