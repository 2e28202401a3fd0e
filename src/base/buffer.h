// A vector for large tables that are about to be overwritten.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "base/pages.h"

namespace zorvek {

template <class T>
struct UninitializedAllocator {
  using value_type = T;

  UninitializedAllocator() = default;
  template <class U>
  constexpr UninitializedAllocator(const UninitializedAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) { return allocate_cells<T>(count); }
  void deallocate(T* cells, std::size_t count) noexcept { release_cells(cells, count); }

  template <class U>
  void construct(U* cell) {
    ::new (static_cast<void*>(cell)) U;
  }

  bool operator==(const UninitializedAllocator&) const = default;
};

// Buffer<T>(n) and resize(n) leave trivial cells as they are; Buffer<T>(n, T{}) gives zeros.
template <class T>
using Buffer = std::vector<T, UninitializedAllocator<T>>;

}  // namespace zorvek
