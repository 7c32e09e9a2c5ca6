// Aligned buffers on POSIX: aligned_alloc, and huge pages through madvise.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "host/aligned_buffer.h"

namespace pelmar {
namespace {

constexpr std::size_t kPage = 4096;
// Memory of at least this much is asked for in huge pages where the host has them: a
// large buffer then costs a page fault, and a page to give back, for every 2 MiB rather
// than every 4 KiB.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

AlignedBuffer::AlignedBuffer(std::size_t size) : size_(size) {
  const std::size_t alignment = size >= kHugePage ? kHugePage : kPage;
  // aligned_alloc takes whole multiples of the alignment.
  const std::size_t whole = (size + alignment - 1) / alignment * alignment;
  data_.reset(static_cast<char*>(std::aligned_alloc(alignment, whole == 0 ? kPage : whole)));
  if (!data_) throw std::bad_alloc();
  if (alignment == kHugePage && madvise(data_.get(), whole, MADV_HUGEPAGE) != 0) {
    // Only a hint: without huge pages the buffer works as well, in small ones.
  }
}

void AlignedBuffer::Free::operator()(char* data) const { std::free(data); }

}  // namespace pelmar
