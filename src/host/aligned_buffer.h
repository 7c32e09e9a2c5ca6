// Memory for reading and writing files, page-aligned.
#ifndef PELMAR_HOST_ALIGNED_BUFFER_H_
#define PELMAR_HOST_ALIGNED_BUFFER_H_

#include <cstddef>
#include <memory>

namespace pelmar {

// Page-aligned memory for I/O: copies between the page cache and a buffer that starts on
// a page run at full speed, wherever the allocator would have put it. A large buffer is
// asked for in huge pages. Its bytes are not set.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t size);
  char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(char* data) const;
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_;
};

}  // namespace pelmar

#endif  // PELMAR_HOST_ALIGNED_BUFFER_H_
