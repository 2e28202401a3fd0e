// The heap of a program that links heap.cpp, which replaces operator new and delete for the shared library too. It
// counts, refuses and inspects blocks for all threads. Give it orders only while no proof is running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvek::test::heap {

inline constexpr std::size_t UNLIMITED = SIZE_MAX;

std::size_t live_blocks();
std::size_t requests();  // so far

// Grants the next `granted` requests, refuses the `refused` that follow, and then grants again.
void refuse_after(std::size_t granted, std::size_t refused);

// Refuses what would take the heap more than `bytes` above its present size.
void limit_growth(std::size_t bytes);

// Shows every block to `inspect`, which must not allocate, just before its release. Meanwhile blocks start as zeros, so
// that none shows what an earlier owner left. Null ends it.
using Inspector = void (*)(std::span<const std::uint8_t>);
void inspect_released_blocks(Inspector inspect);

}  // namespace zorvek::test::heap
