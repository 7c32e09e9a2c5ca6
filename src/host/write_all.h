// Writing all of a text to a descriptor (standard output, standard error, a page file).
#ifndef PELMAR_HOST_WRITE_ALL_H_
#define PELMAR_HOST_WRITE_ALL_H_

#include <string_view>

namespace pelmar {

// Writes all of `bytes` to the descriptor `fd`, again after a write that a signal broke
// off; false, with errno set, when the descriptor takes no more (a write that puts no byte
// is taken as EIO, so that a caller never waits on it for ever).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace pelmar

#endif  // PELMAR_HOST_WRITE_ALL_H_
