/*
 * Holds a page-aligned block of at least the asked size until it is freed.
 */
#include "textio/aligned_buffer.h"

#include <cstdlib>
#include <new>

namespace pelmar {
namespace {
constexpr std::size_t kPage = 4096;
}  // namespace

AlignedBuffer::AlignedBuffer(std::size_t size) : size_(size) {
  // aligned_alloc takes whole multiples of the alignment.
  const std::size_t whole_pages = (size + kPage - 1) / kPage * kPage;
  // A size of 0 takes one page: a null result here means failure.
  data_.reset(
      static_cast<char*>(std::aligned_alloc(kPage, whole_pages == 0 ? kPage : whole_pages)));
  if (!data_) throw std::bad_alloc();
}

void AlignedBuffer::Free::operator()(char* data) const { std::free(data); }

}  // namespace pelmar
