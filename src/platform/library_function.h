// A function that a library loaded at run time exports, called so that the library's calling convention does not
// matter.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#if defined(__i386__)
// Calls `function` with `count` 32-bit arguments, the first at `arguments[0]`, and puts the stack pointer back itself
// afterwards: a function that pops its arguments (stdcall) and one that leaves them to its caller (cdecl) both return
// to a whole stack. Returns what the function left in EAX.
extern "C" std::uint32_t CallKeepingStack(const void* function, const std::uint32_t* arguments, std::uint32_t count);
#endif

template <class Function>
class CLibraryFunction;

// On 32-bit x86 nothing in a library says whether its exports pop their arguments, and a wrong guess corrupts the
// host's stack; the libraries' exports are declared WINAPI, and taken as either. 64-bit Windows has one convention.
// Every argument and result is 32 bits wide, as those of the libraries' exports are.
template <class Result, class... Args>
class CLibraryFunction<Result WINAPI(Args...)> {
public:
    using Pointer = Result(WINAPI*)(Args...);

    CLibraryFunction() = default;
    CLibraryFunction(Pointer function) : m_function(function) {}

    explicit operator bool() const { return m_function != nullptr; }

    Result operator()(Args... args) const
    {
#if defined(__i386__)
        static_assert(((sizeof(Args) == 4) && ...) && sizeof(Result) == 4);
        const std::uint32_t words[] = {Word(args)..., 0};
        return static_cast<Result>(CallKeepingStack(reinterpret_cast<const void*>(m_function), words, sizeof...(Args)));
#else
        return m_function(args...);
#endif
    }

private:
    template <class T>
    static std::uint32_t Word(T value)
    {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
        else
            return static_cast<std::uint32_t>(value);
    }

    Pointer m_function = nullptr;
};
