// Fixed columns: cutting a field out of a line by its column and width.
#ifndef PELMAR_TEXT_FIELD_H_
#define PELMAR_TEXT_FIELD_H_

#include <cstddef>
#include <string_view>

namespace pelmar {

// A field of a fixed-column line; columns are counted from 1.
struct Column {
  std::size_t first;
  std::size_t width;
};

// The bytes of `column` in `line`: shorter, or empty, where the line ends early.
inline std::string_view Field(std::string_view line, Column column) {
  if (line.size() < column.first) return {};
  return line.substr(column.first - 1, column.width);
}

}  // namespace pelmar

#endif  // PELMAR_TEXT_FIELD_H_
