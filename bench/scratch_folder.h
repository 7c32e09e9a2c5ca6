// A fresh folder for the micro-benchmarks' files, made the current directory while it lives.
#ifndef PELMAR_BENCH_SCRATCH_FOLDER_H_
#define PELMAR_BENCH_SCRATCH_FOLDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar::bench {

class ScratchFolder {
 public:
  // Creates the folder under the system's temporary folder (TMPDIR) and enters it.
  ScratchFolder();
  // Goes back and removes the folder with everything in it.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::string path_;
  std::string previous_;
};

// Writes `bytes` to `path`, replacing what was there; aborts when it cannot.
void WriteBytes(const std::string& path, std::string_view bytes);

// `count` generated board-list lines, without line ends.
std::vector<std::string> BoardLines(std::uint64_t count);

// The lines joined with CR LF after each.
std::string DosText(const std::vector<std::string>& lines);

}  // namespace pelmar::bench

#endif  // PELMAR_BENCH_SCRATCH_FOLDER_H_
