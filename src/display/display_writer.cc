#include "display/display_writer.h"

namespace pelmar {

DisplayWriter::DisplayWriter(std::string_view name) : file_(name, FileRole::kDisplayFile) {}

}  // namespace pelmar
