// Secrets own their wiping: they are overwritten with zeros when released, so that no error path can forget it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/pages.h"

namespace zorvek {

// Writes zeros in a way that the optimiser must keep, even just before the memory dies.
inline void wipe(void* data, std::size_t size) noexcept {
  if (size == 0) return;
  std::memset(data, 0, size);
  asm volatile("" : : "r"(data) : "memory");
}

// A plain record or std::array, zero at first and wiped at the end; every copy wipes itself.
template <class T>
  requires std::is_trivially_copyable_v<T>
struct Secret : T {
  Secret() : T{} {}
  explicit Secret(const T& value) : T(value) {}
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { wipe(static_cast<T*>(this), sizeof(T)); }
};

using Seed = Secret<std::array<std::uint8_t, 32>>;

template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <class U>
  constexpr WipingAllocator(const WipingAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) { return allocate_cells<T>(count); }
  void deallocate(T* cells, std::size_t count) noexcept {
    wipe(static_cast<void*>(cells), count * sizeof(T));
    release_cells(cells, count);
  }

  bool operator==(const WipingAllocator&) const = default;
};

// A vector whose whole capacity is wiped whenever it is released, when it grows too.
template <class T>
using SecretVector = std::vector<T, WipingAllocator<T>>;

template <class T>
struct UninitializedWipingAllocator : WipingAllocator<T> {
  using WipingAllocator<T>::WipingAllocator;

  template <class U>
  void construct(U* cell) {
    ::new (static_cast<void*>(cell)) U;
  }
};

// The same for a large table that is about to be overwritten: as in a `Buffer`, new trivial cells are left as they are.
template <class T>
using SecretBuffer = std::vector<T, UninitializedWipingAllocator<T>>;

}  // namespace zorvek
