#include "display/display_writer.h"

namespace pelmar {

DisplayWriter::DisplayWriter(RunFiles& files, std::string_view name)
    : replacement_(files, name, FileRole::kDisplayFile), file_(replacement_.TakeFile()) {}

}  // namespace pelmar
