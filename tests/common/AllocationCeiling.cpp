/*
 * Replaces the program's global operator new and delete with wrappers over malloc and free that,
 * while an AllocationCeiling object is alive, refuse any single request above the ceiling and
 * record the largest request and the bytes held. All accounting lives in shared atomic globals,
 * and a ceiling of 0 turns it off. Held bytes are counted by malloc_usable_size on both allocation
 * and release, so each block adds and removes the same amount.
 */
#include "tests/common/AllocationCeiling.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace corvane_test {
namespace {

std::atomic<std::size_t> g_ceiling{0};  // 0: none
std::atomic<std::size_t> g_refused{0};
std::atomic<std::size_t> g_largest{0};
// Signed: a block allocated before the ceiling was set and freed under it subtracts without ever
// having added.
std::atomic<std::ptrdiff_t> g_held{0};
std::atomic<std::ptrdiff_t> g_peak{0};

void Hold(std::ptrdiff_t bytes) {
  const std::ptrdiff_t held = g_held += bytes;
  std::ptrdiff_t peak = g_peak.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads peak, so concurrent threads still leave the largest
  // held value.
  while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
  }
}

void* Allocate(std::size_t bytes) {
  const std::size_t ceiling = g_ceiling.load(std::memory_order_relaxed);
  if (ceiling != 0) {
    std::size_t largest = g_largest.load(std::memory_order_relaxed);
    // Recorded before the refusal check, so refused requests also count towards Largest.
    while (bytes > largest && !g_largest.compare_exchange_weak(largest, bytes)) {
    }
    if (bytes > ceiling) {
      ++g_refused;
      throw std::bad_alloc();
    }
  }
  // malloc(0) may return null; asking for 1 byte keeps null meaning failure only.
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  if (ceiling != 0) Hold(static_cast<std::ptrdiff_t>(::malloc_usable_size(memory)));
  return memory;
}

void Release(void* memory) {
  if (memory != nullptr && g_ceiling.load(std::memory_order_relaxed) != 0) {
    Hold(-static_cast<std::ptrdiff_t>(::malloc_usable_size(memory)));
  }
  std::free(memory);
}

}  // namespace

AllocationCeiling::AllocationCeiling(std::size_t bytes) {
  g_refused = 0;
  g_largest = 0;
  g_held = 0;
  g_peak = 0;
  // Set last, so that checking starts only once the counters are zeroed.
  g_ceiling = bytes;
}

AllocationCeiling::~AllocationCeiling() { g_ceiling = 0; }

std::size_t AllocationCeiling::Refused() const { return g_refused.load(); }
std::size_t AllocationCeiling::Largest() const { return g_largest.load(); }
std::size_t AllocationCeiling::Peak() const { return static_cast<std::size_t>(g_peak.load()); }

}  // namespace corvane_test

// The program's operator new and delete, on malloc and free as the library's are; all
// of them, so that nothing the program frees here came from another allocator. (The
// aligned ones stay the library's, with their own delete.)
void* operator new(std::size_t bytes) { return corvane_test::Allocate(bytes); }
void* operator new[](std::size_t bytes) { return corvane_test::Allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return corvane_test::Allocate(bytes);
  } catch (const std::bad_alloc&) {
    // The nothrow forms turn a refusal into a null result.
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { corvane_test::Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { corvane_test::Release(memory); }
void operator delete(void* memory) noexcept { corvane_test::Release(memory); }
void operator delete[](void* memory) noexcept { corvane_test::Release(memory); }
// The size is ignored; Release measures the block itself.
void operator delete(void* memory, std::size_t) noexcept { corvane_test::Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { corvane_test::Release(memory); }
