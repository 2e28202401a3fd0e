/*
 * Replaces the global operator new and delete so that a test can count, refuse, limit and inspect
 * heap blocks. The forms of new end in try_allocate, which numbers the request, applies the
 * refusals and the limit, and books the block. The forms of delete end in release, which shows the
 * block to the inspector before freeing it. All state is atomic, because blocks come and go on
 * several threads.
 */
#include "memory/heap.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/bits.h"

namespace zorvek::test::heap {
namespace {

// Constant initialization, because constructors of static objects elsewhere may allocate before
// dynamic initialization would get here. live_bytes adds up usable sizes, which can exceed the
// sizes asked for.
constinit std::atomic<std::size_t> block_count, live_bytes, request_count;
constinit std::atomic<std::size_t> first_refused, end_refused, max_bytes = UNLIMITED;
constinit std::atomic<Inspector> inspector;

void* try_allocate(std::size_t size, std::align_val_t alignment = std::align_val_t{1}) noexcept {
  const std::size_t number = request_count++;
  void* block = nullptr;
  if ((first_refused <= number && number < end_refused) || saturating_add(size, live_bytes) > max_bytes ||
      posix_memalign(&block, std::max(static_cast<std::size_t>(alignment), alignof(std::max_align_t)), size) != 0) {
    return nullptr;
  }
  // The whole usable size is cleared, not just the size asked for, because release shows all of
  // it.
  if (inspector != nullptr) std::memset(block, 0, malloc_usable_size(block));
  ++block_count;
  live_bytes += malloc_usable_size(block);
  return block;
}

void* allocate(std::size_t size, std::align_val_t alignment = std::align_val_t{1}) {
  void* block = try_allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  const std::size_t size = malloc_usable_size(block);
  // Loaded once, so that the pointer tested is the pointer called even if another thread changes
  // it in between.
  if (const Inspector inspect = inspector) inspect({static_cast<const std::uint8_t*>(block), size});
  --block_count;
  live_bytes -= size;
  std::free(block);
}

}  // namespace

std::size_t live_blocks() { return block_count; }
std::size_t requests() { return request_count; }

void refuse_after(std::size_t granted, std::size_t refused) {
  // Refused requests are numbered too. After 10 requests, refuse_after(3, 1) grants numbers 10 to
  // 12 and refuses 13, while (0, 0) leaves the window empty.
  first_refused = request_count + granted;
  end_refused = saturating_add(refused, first_refused);
}

void limit_growth(std::size_t bytes) { max_bytes = saturating_add(bytes, live_bytes); }

void inspect_released_blocks(Inspector inspect) { inspector = inspect; }

}  // namespace zorvek::test::heap

// Every form, because a sanitizer has its own of each.
namespace heap = zorvek::test::heap;
using std::align_val_t, std::nothrow_t, std::size_t;

void* operator new(size_t size) { return heap::allocate(size); }
void* operator new[](size_t size) { return heap::allocate(size); }
void* operator new(size_t size, align_val_t to) { return heap::allocate(size, to); }
void* operator new[](size_t size, align_val_t to) { return heap::allocate(size, to); }
void* operator new(size_t size, const nothrow_t&) noexcept { return heap::try_allocate(size); }
void* operator new[](size_t size, const nothrow_t&) noexcept { return heap::try_allocate(size); }
void* operator new(size_t size, align_val_t to, const nothrow_t&) noexcept { return heap::try_allocate(size, to); }
void* operator new[](size_t size, align_val_t to, const nothrow_t&) noexcept { return heap::try_allocate(size, to); }

// Size and alignment are ignored: release asks malloc for the size, and free takes aligned blocks
// like others.
void operator delete(void* block) noexcept { heap::release(block); }
void operator delete[](void* block) noexcept { heap::release(block); }
void operator delete(void* block, size_t) noexcept { heap::release(block); }
void operator delete[](void* block, size_t) noexcept { heap::release(block); }
void operator delete(void* block, align_val_t) noexcept { heap::release(block); }
void operator delete[](void* block, align_val_t) noexcept { heap::release(block); }
void operator delete(void* block, size_t, align_val_t) noexcept { heap::release(block); }
void operator delete[](void* block, size_t, align_val_t) noexcept { heap::release(block); }
