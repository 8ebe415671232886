# What the scripts share: building, and the project's own Wine prefixes. Sourced, not run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml='

# use_wine PRESET: runs `wine` and start_wine on the binaries of a Windows build, in a prefix of its own (build/wine
# for win64, build/wine32 for win32). Each names its loader, because once wine32 is installed Debian's `wine` prefers
# the 32-bit one, even for a 64-bit prefix.
use_wine() {
    case $1 in
        win64) export WINEPREFIX="$root/build/wine" WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 ;;
        win32) export WINEPREFIX="$root/build/wine32" WINEARCH=win32 WINELOADER=/usr/lib/wine/wine ;;
    esac
    bin=build/$1/bin
}
use_wine win64

wine() { "$WINELOADER" "$@"; }

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING >/dev/null
    cmake --build --preset "$preset" --target "${@:-all}" -- --quiet
}

# Whether the kernel runs 32-bit programs. Some run none, and there wine32 would break the wine command itself, so
# this makes a tiny one that only exits, and tries it.
runs_32bit_programs() {
    local program=build/exits_32bit
    mkdir -p build
    printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' |
        as --32 -o "$program.o" - 2>/dev/null && ld -m elf_i386 -o "$program" "$program.o" 2>/dev/null &&
        "$program" 2>/dev/null
}

# Whether the 32-bit build can be run here, after installing what that needs; otherwise says what is left out.
# The try needs the assembler and linker, which come with g++. Where the packages cannot be installed, as for a user
# without the right to, the 64-bit work still goes on.
can_run_win32() {
    local what=$1
    runs_32bit_programs && scripts/setup g++-mingw-w64-i686-posix wine32:i386 && return 0
    echo "Skipping the 32-bit $what: this machine runs no 32-bit programs, or cannot have wine32."
    return 1
}

# Keeps a Wine server up for the prefix in use until the script ends, which spares every program some seconds of
# start-up, and registers the binaries in the prefix when that has not been done since they last changed.
wine_prefixes=()
start_wine() {
    [[ -d $WINEPREFIX ]] || echo "Preparing the Wine prefix in ${WINEPREFIX#"$root/"}"
    mkdir -p "$WINEPREFIX"
    wine_prefixes+=("$WINEPREFIX")
    trap stop_wine EXIT
    if ! { wineserver -p || true; wine wineboot; } >"$WINEPREFIX.log" 2>&1; then
        cat "$WINEPREFIX.log" >&2
        exit 1
    fi

    local stamp=$WINEPREFIX/registered
    if [[ ! -f $stamp || -n $(find "$bin"/sim_* "$bin"/kv_*_lib.dll -newer "$stamp") ]]; then
        wine "$bin/sim_register.exe"
        touch "$stamp"
    fi
}

stop_wine() {
    local prefix
    for prefix in "${wine_prefixes[@]}"; do
        WINEPREFIX=$prefix wineserver -k || true
        WINEPREFIX=$prefix wineserver -w
    done
}
