// A program that only says that it has begun and exits with the status that it is given: its tests show that a
// Windows program's status comes through the emulator (scripts/wine) to CTest.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::puts("The program begins");
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
