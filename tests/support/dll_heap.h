// The heap of one DLL, seen through its imports of the C run-time and of the process heap: what it has taken, what it
// still holds, and an allocation that is made to fail.
#pragma once

#include <cstdint>
#include <functional>

namespace DllHeap {

// Diverts the imports of `dll`, which must be loaded, for the rest of the process. Throws when it has none of them.
void Watch(const char* dll);

std::int64_t Allocations();
std::int64_t BytesInUse();

// The allocation that comes `count` allocations from now fails, as when memory runs out; 0 makes none fail.
void FailAfter(std::int64_t count);
// Whether an allocation has been made to fail since FailAfter.
bool HasFailed();

// Runs `action` once, inside the next allocation, before it is made: a point inside a call where a test can hold it.
// An empty one does nothing.
void During(std::function<void()> action);

} // namespace DllHeap
