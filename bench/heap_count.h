// Heap accounting through the benchmarks' global operator new (heap_count.cpp):
// on only while a figure is taken, from every thread. Blocks freed during the
// figure that were allocated before it make Now() go below zero; the peak is
// counted from where it started.
#pragma once

#include <cstdint>

namespace benchheap {

// Counting from zero.
void Start();
void Stop();
// Bytes taken since Start and not given back, now and at most.
int64_t Now();
int64_t Peak();

}  // namespace benchheap
