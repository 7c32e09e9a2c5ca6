// Test support: a scratch file made by a run's own RunFiles, as an earlier phase makes it.
#ifndef PELMAR_TESTING_SCRATCH_H_
#define PELMAR_TESTING_SCRATCH_H_

#include <string_view>

#include "files/run_files.h"

namespace pelmar::testing {

// Creates the scratch file `name` through `files` and writes `bytes` to it, so that the
// next phase of the same run reads it back.
inline void WriteScratch(RunFiles& files, std::string_view name, FileRole role,
                         std::string_view bytes) {
  HostFile file = files.CreateOutput(name, role);
  file.Write(bytes.data(), bytes.size());
  file.Close();
}

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_SCRATCH_H_
