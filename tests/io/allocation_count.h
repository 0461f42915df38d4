#pragma once
// Bytes requested from operator new while a piece of code runs: memory
// limits are asserted in bytes, not in seconds. The test program replaces the
// global operator new and delete (allocation_count.cpp) to count them.

#include <cstddef>

namespace segra::test {

// Total bytes allocated (not netted against frees) while `run` ran.
template <class Run>
size_t BytesAllocatedBy(Run run);

void StartCountingAllocations();
size_t StopCountingAllocations();

template <class Run>
size_t BytesAllocatedBy(Run run) {
  StartCountingAllocations();
  run();
  return StopCountingAllocations();
}

}  // namespace segra::test
