// A function that a library loaded at run time exports, called so that the library's calling convention does not
// matter.
#pragma once

#include "platform/lock.h"

#include <windows.h>

#include <cstdint>
#include <type_traits>

#if defined(__i386__)
// Calls `function` with `count` 32-bit arguments, the first at `arguments[0]`, and puts the stack pointer back itself
// afterwards: a function that pops its arguments (stdcall) and one that leaves them to its caller (cdecl) both return
// to a whole stack. Returns what the function left in EAX.
extern "C" std::uint32_t CallKeepingStack(const void* function, const std::uint32_t* arguments, std::uint32_t count);
#endif

// What goes through the call as it is: an integer, an enum or a pointer, and on 32-bit x86 one of 32 bits, as the
// libraries' arguments and results are. A floating-point argument would be converted rather than copied, and a result
// left on the x87 stack; a reference would be passed as a copy of what it names, and a class in pieces, if at all.
template <class T>
inline constexpr bool kIsWordKind = std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>;
template <class T>
inline constexpr bool kIsWordSize = sizeof(void*) != sizeof(std::uint32_t) || sizeof(T) == sizeof(std::uint32_t);
template <class T>
concept LibraryWord = kIsWordKind<T> && kIsWordSize<T>;

// Defined only for a function of library words.
template <class Function>
class CLibraryFunction;

// On 32-bit x86 nothing in a library says whether its exports pop their arguments, and a wrong guess corrupts the
// host's stack; the libraries' exports are declared WINAPI, and taken as either. 64-bit Windows has one convention.
template <LibraryWord Result, LibraryWord... Args>
class CLibraryFunction<Result WINAPI(Args...)> {
public:
    using Pointer = Result(WINAPI*)(Args...);

    CLibraryFunction() = default;
    CLibraryFunction(Pointer function) : m_function(function) {}

    explicit operator bool() const { return m_function != nullptr; }

    // A call out: what the library does meanwhile, a call back included, runs inside it.
    Result operator()(Args... args) const
    {
        const CCallOut out;
#if defined(__i386__)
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
