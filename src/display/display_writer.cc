/*
 * Opens the display file's replacement first, because the line writer takes its file from it.
 */
#include "display/display_writer.h"

namespace pelmar {

DisplayWriter::DisplayWriter(RunFiles& files, std::string_view name, std::size_t ahead)
    : replacement_(files, name, FileRole::kDisplayFile), file_(replacement_.TakeFile(), ahead) {}

}  // namespace pelmar
