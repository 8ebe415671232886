# What the scripts share: building, and the project's own Wine prefix. Sourced, not run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml='
bin=build/win64/bin

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING >/dev/null
    cmake --build --preset "$preset" --target "${@:-all}" -- --quiet
}

# Keeps a Wine server up until the script ends, which spares every program some seconds of start-up,
# and registers the binaries in the prefix when that has not been done since they last changed.
start_wine() {
    [[ -d $WINEPREFIX ]] || echo "Preparing the Wine prefix in build/wine"
    mkdir -p "$WINEPREFIX"
    trap 'wineserver -k || true; wineserver -w' EXIT
    if ! { wineserver -p || true; wine wineboot; } >build/wine.log 2>&1; then
        cat build/wine.log >&2
        exit 1
    fi

    local stamp=$WINEPREFIX/registered
    if [[ ! -f $stamp || -n $(find "$bin"/sim_* "$bin"/kv_*_lib.dll -newer "$stamp") ]]; then
        wine "$bin/sim_register.exe"
        touch "$stamp"
    fi
}
