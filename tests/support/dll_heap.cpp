/*
 * Patches the import table of a loaded DLL so that its calls to the heap functions land in
 * counting replacements, which pass them on to the originals. Watch has to come first, as it saves
 * the addresses that the replacements call through. An allocating replacement asks Refuses, which
 * runs a pending During action, numbers the allocation and decides whether it fails. Blocks made
 * or freed then move the byte count by their measured size. Calls that other modules make through
 * their own imports are not counted.
 */
#include "support/dll_heap.h"

#include <windows.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Numbers start at 1 and include refused allocations, so a g_failing of 0 matches none.
std::atomic<std::int64_t> g_allocations = 0;
std::atomic<std::int64_t> g_bytesInUse = 0;
// The number of the allocation that is to fail, counted as g_allocations counts; 0 for none.
std::atomic<std::int64_t> g_failing = 0;
std::atomic<bool> g_hasFailed = false;
std::function<void()> g_during;
std::atomic<bool> g_isDuring = false;

decltype(&malloc) g_malloc;
decltype(&calloc) g_calloc;
decltype(&realloc) g_realloc;
decltype(&free) g_free;
decltype(&_strdup) g_strdup;
decltype(&_msize) g_msize;
decltype(&HeapAlloc) g_heapAlloc;
decltype(&HeapFree) g_heapFree;

// Counts an allocation that is about to be made, and says whether it is to fail instead.
bool Refuses()
{
    // The exchange claims the action for one thread and clears the flag before the action runs, so
    // an allocation made inside the action does not start it again.
    if (g_isDuring.exchange(false)) {
        if (const auto action = std::exchange(g_during, {}))
            action();
    }
    // Counted after the action, so allocations that the action itself makes in the DLL get the
    // earlier numbers.
    const std::int64_t number = ++g_allocations;
    if (number != g_failing)
        return false;
    g_hasFailed = true;
    return true;
}

void* Taken(void* block)
{
    // The size is measured, not taken from the request, so that freeing the block later subtracts
    // the same amount.
    if (block != nullptr)
        g_bytesInUse += static_cast<std::int64_t>(g_msize(block));
    return block;
}

void* CountedMalloc(size_t size)
{
    return Refuses() ? nullptr : Taken(g_malloc(size));
}

void* CountedCalloc(size_t count, size_t size)
{
    return Refuses() ? nullptr : Taken(g_calloc(count, size));
}

char* CountedStrdup(const char* text)
{
    return Refuses() ? nullptr : static_cast<char*>(Taken(g_strdup(text)));
}

// A failed realloc leaves the block as it was.
void* CountedRealloc(void* block, size_t size)
{
    // A size of 0 frees the block, so it is neither counted nor refused.
    if (size != 0 && Refuses())
        return nullptr;
    // Measured before the call, because the old block may be gone after it.
    const std::int64_t before = block != nullptr ? static_cast<std::int64_t>(g_msize(block)) : 0;
    void* moved = g_realloc(block, size);
    // Growing a block that measures 100 to one that measures 160 adds 60; freeing it through size
    // 0 subtracts 100. After a failure the old block still counts in full.
    if (moved != nullptr || size == 0)
        g_bytesInUse += (moved != nullptr ? static_cast<std::int64_t>(g_msize(moved)) : 0) - before;
    return moved;
}

void CountedFree(void* block)
{
    if (block != nullptr)
        g_bytesInUse -= static_cast<std::int64_t>(g_msize(block));
    g_free(block);
}

LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    if (Refuses())
        return nullptr;
    void* block = g_heapAlloc(heap, flags, size);
    if (block != nullptr)
        g_bytesInUse += static_cast<std::int64_t>(HeapSize(heap, 0, block));
    return block;
}

BOOL WINAPI CountedHeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    // The size has to be read while the block still exists.
    if (block != nullptr)
        g_bytesInUse -= static_cast<std::int64_t>(HeapSize(heap, 0, block));
    return g_heapFree(heap, flags, block);
}

struct CImportHook {
    const char* library;
    const char* function;
    void* replacement;
    void** previous;
};

// Both pointers share one deduced Function, so a replacement whose signature differs from the
// original's does not compile.
template <class Function>
CImportHook Hook(const char* library, const char* function, Function* replacement, Function*& previous)
{
    return {library, function, reinterpret_cast<void*>(replacement), reinterpret_cast<void**>(&previous)};
}

// Points the module's imports of the hooked functions at their replacements.
void HookImports(HMODULE module, std::initializer_list<CImportHook> hooks)
{
    const auto base = reinterpret_cast<BYTE*>(module);
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::size_t hooked = 0;
    for (auto imported = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         imported->Name != 0; ++imported) {
        const char* library = reinterpret_cast<const char*>(base + imported->Name);
        // Two parallel tables: one keeps the names of the imports, the other the addresses that
        // the DLL calls through. They advance together.
        auto name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + imported->OriginalFirstThunk);
        auto slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imported->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            const char* function = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData)->Name;
            for (const CImportHook& hook : hooks) {
                if (lstrcmpiA(library, hook.library) != 0 || lstrcmpA(function, hook.function) != 0)
                    continue;
                // The loader has filled the slot with the function's address.
                const auto entry = reinterpret_cast<void**>(&slot->u1.Function);
                DWORD former = 0;
                // The slot may lie in read-only memory, so it is made writable for the exchange
                // and then gets its former protection back.
                VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &former);
                *hook.previous = *entry;
                *entry = hook.replacement;
                VirtualProtect(entry, sizeof *entry, former, &former);
                ++hooked;
            }
        }
    }
    // One import that is not found is enough to throw, since its calls would escape the count.
    if (hooked != hooks.size())
        throw std::runtime_error("the DLL does not import all the heap functions that are to be watched");
}

} // namespace

namespace DllHeap {

void Watch(const char* dll)
{
    const HMODULE module = GetModuleHandleA(dll);
    if (module == nullptr)
        throw std::runtime_error(std::string(dll) + " is not loaded");
    // Fetched before any slot is changed, because the replacements measure blocks with it. It
    // comes from the same run-time whose allocations are hooked.
    g_msize = reinterpret_cast<decltype(&_msize)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_msize")));
    HookImports(module, {Hook("msvcrt.dll", "malloc", CountedMalloc, g_malloc),
                         Hook("msvcrt.dll", "calloc", CountedCalloc, g_calloc),
                         Hook("msvcrt.dll", "realloc", CountedRealloc, g_realloc),
                         Hook("msvcrt.dll", "free", CountedFree, g_free),
                         Hook("msvcrt.dll", "_strdup", CountedStrdup, g_strdup),
                         Hook("kernel32.dll", "HeapAlloc", CountedHeapAlloc, g_heapAlloc),
                         Hook("kernel32.dll", "HeapFree", CountedHeapFree, g_heapFree)});
}

std::int64_t Allocations()
{
    return g_allocations;
}

std::int64_t BytesInUse()
{
    return g_bytesInUse;
}

void FailAfter(std::int64_t count)
{
    g_hasFailed = false;
    // With 10 allocations so far, a count of 3 gives 13: numbers 11 and 12 succeed, 13 fails, and
    // later ones succeed again.
    g_failing = count != 0 ? g_allocations + count : 0;
}

void During(std::function<void()> action)
{
    // The action is stored before the flag is raised, so whoever sees the flag finds the action.
    g_during = std::move(action);
    g_isDuring = true;
}

bool HasFailed()
{
    return g_hasFailed;
}

} // namespace DllHeap
