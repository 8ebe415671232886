// Counts the test program's calls of operator new.
#pragma once

#include <cstddef>

std::size_t AllocationsSoFar();

template <class Action>
std::size_t CountAllocations(Action action)
{
    const std::size_t before = AllocationsSoFar();
    action();
    return AllocationsSoFar() - before;
}
