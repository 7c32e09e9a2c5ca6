// The fuzz targets' own folder: a fresh temporary folder that a target enters once, when it
// starts, and empties before every input. libFuzzer's own paths (corpus, artifacts) must
// then be absolute.
#ifndef PELMAR_FUZZ_WORK_FOLDER_H_
#define PELMAR_FUZZ_WORK_FOLDER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Stops the target with a message when a property does not hold; libFuzzer keeps the input.
#define FUZZ_CHECK(condition, message)                                               \
  do {                                                                               \
    if (!(condition)) ::pelmar::fuzz::Fail(__FILE__, __LINE__, #condition, message); \
  } while (false)

namespace pelmar::fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* condition, std::string_view message);

// Creates the folder and makes it the current directory; it is removed at exit.
void EnterWorkFolder();
// Removes everything in the current directory.
void EmptyWorkFolder();

void WriteWorkFile(const std::string& name, std::string_view bytes);
std::optional<std::string> ReadWorkFile(const std::string& name);
// The names in the current directory, in byte order.
std::vector<std::string> WorkFiles();
// How many descriptors the process has open.
int OpenDescriptors();

}  // namespace pelmar::fuzz

#endif  // PELMAR_FUZZ_WORK_FOLDER_H_
