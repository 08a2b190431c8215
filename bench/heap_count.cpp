/*
 * Replaces global operator new and delete so that, between Start and Stop, each allocation adds
 * its block's usable size to a shared running total and each free subtracts it, while Peak keeps
 * the highest total reached.
 */
#include "heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_now{0};
std::atomic<int64_t> g_peak{0};

void Count(void* p, int64_t sign) {
  if (!g_counting.load(std::memory_order_relaxed) || !p) return;
  // fetch_add returns the old total, so the size is added again to get the new one.
  const int64_t now = g_now.fetch_add(sign * static_cast<int64_t>(malloc_usable_size(p))) +
                      sign * static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
  // least now.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(size_t n) {
  // A zero-byte request still gets a distinct block.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(p, 1);
  return p;
}
void operator delete(void* p) noexcept {
  Count(p, -1);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace benchheap {

void Start() {
  g_now = 0;
  g_peak = 0;
  g_counting = true;
}
void Stop() { g_counting = false; }
int64_t Now() { return g_now; }
int64_t Peak() { return g_peak; }

}  // namespace benchheap
