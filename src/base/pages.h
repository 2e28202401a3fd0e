// The memory of the large tables. A proof touches most of its pages for the first time, and a fault for every 4 KiB
// can cost as much as the work that fills them, so long blocks ask the system for huge pages. Their pages go back to
// the system when they are released, which keeps a worker's heap from holding on to what another worker needs.
#pragma once

#include <cstddef>
#include <memory>

namespace zorvek {

inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

namespace detail {

void* allocate_long_block(std::size_t count, std::size_t cell_bytes);
void release_long_block(void* block, std::size_t bytes) noexcept;

}  // namespace detail

template <class T>
T* allocate_cells(std::size_t count) {
  if (count < HUGE_PAGE_BYTES / sizeof(T)) return std::allocator<T>().allocate(count);
  return static_cast<T*>(detail::allocate_long_block(count, sizeof(T)));
}

template <class T>
void release_cells(T* cells, std::size_t count) noexcept {
  if (count < HUGE_PAGE_BYTES / sizeof(T)) {
    std::allocator<T>().deallocate(cells, count);
  } else {
    detail::release_long_block(static_cast<void*>(cells), count * sizeof(T));
  }
}

}  // namespace zorvek
