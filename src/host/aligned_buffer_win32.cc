// Aligned buffers on Windows: the C runtime's _aligned_malloc, which aligned_alloc lacks.
#include <malloc.h>

#include <new>

#include "host/aligned_buffer.h"

namespace pelmar {
namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

AlignedBuffer::AlignedBuffer(std::size_t size) : size_(size) {
  data_.reset(static_cast<char*>(_aligned_malloc(size == 0 ? kPage : size, kPage)));
  if (!data_) throw std::bad_alloc();
}

void AlignedBuffer::Free::operator()(char* data) const { _aligned_free(data); }

}  // namespace pelmar
