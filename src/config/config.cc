/*
 * Reads the two names first, since their order in the file is fixed, then gathers the areas into
 * one string until the end or a lone 0.
 */
#include "config/config.h"

#include "text/line_reader.h"

namespace pelmar {

Configuration ReadConfiguration(RunFiles& files) {
  HostFile handle = files.OpenInput(kConfigFileName, FileRole::kConfig);
  files.LockRun(FileRole::kConfig);
  LineReader file(std::move(handle));
  Configuration config;
  config.board_list = file.ReadLine();
  config.base_name = file.ReadLine();
  while (!file.AtEnd()) {
    std::string_view entry = file.ReadLine();
    if (entry == kAllAreas) {
      // Drops the entries gathered so far.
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
