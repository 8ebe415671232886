// A test program that crashes fails. Under Wine a process that ends in an unhandled exception starts the debugger and
// may still exit with 0, which would pass a test that never finished.
#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI EndWithFailure(EXCEPTION_POINTERS* exception)
{
    std::fprintf(stderr, "The test program ends: unhandled exception %08lX at %p\n",
                 exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

const LPTOP_LEVEL_EXCEPTION_FILTER g_former = SetUnhandledExceptionFilter(EndWithFailure);

} // namespace
