/*
 * Replaces the global allocation functions of the test program so that the bytes requested between
 * a start and a stop call can be summed. The forms of new defined here go through one function,
 * which adds to an atomic counter while the flag is set.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<size_t> counted{0};

// malloc may return null for a size of zero, which would look like a failure here, so one byte is
// requested instead. The counter still adds the zero.
void* Allocate(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) counted.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace segra::test {

void StartCountingAllocations() {
  // Cleared before the flag goes up, so that nothing counted is wiped.
  counted = 0;
  counting = true;
}

size_t StopCountingAllocations() {
  counting = false;
  return counted;
}

}  // namespace segra::test

// Both sides are replaced, so that allocation and release stay a matching pair
// (malloc and free) for the sanitizers too.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
