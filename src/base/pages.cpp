// Both calls of madvise are only advice, which a system may refuse. They leave out the tail of a block, which stays on
// small pages and so wastes nothing.
#include "base/pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace zorvek::detail {
namespace {

constexpr std::align_val_t ALIGNMENT{HUGE_PAGE_BYTES};

std::size_t whole_huge_pages(std::size_t bytes) { return bytes - bytes % HUGE_PAGE_BYTES; }

}  // namespace

void* allocate_long_block(std::size_t count, std::size_t cell_bytes) {
  if (count > PTRDIFF_MAX / cell_bytes) throw std::bad_alloc();
  void* block = ::operator new(count * cell_bytes, ALIGNMENT);
  madvise(block, whole_huge_pages(count * cell_bytes), MADV_HUGEPAGE);
  return block;
}

void release_long_block(void* block, std::size_t bytes) noexcept {
  madvise(block, whole_huge_pages(bytes), MADV_DONTNEED);
  ::operator delete(block, ALIGNMENT);
}

}  // namespace zorvek::detail
