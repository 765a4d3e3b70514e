#!/usr/bin/env bash
# Builds Quorlith and runs every test: the format check, an optimised build with all tests (the
# window tests on a virtual display, and again at two device pixels a point), the web page's
# tests (its WebAssembly module under Node, the page in headless Chromium), then
# ThreadSanitizer and AddressSanitizer+UBSan builds of the Qt-free configuration that run every
# test it has. Installs what is missing first. Each stage prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh test

jobs=$(nproc)
run_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
}

# The window tests need an X display: a virtual one of our own (no window manager; -noreset so
# that it survives the moments when no client is connected), on a display number it picks free,
# with a screen of the size given (default 1920x1200).
xvfb_pid=""
stop_display() {
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}
trap stop_display EXIT
trap "exit 130" INT TERM
start_display() {
    local size=${1:-1920x1200}
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$number_file" \
        >/dev/null 2>&1 &
    xvfb_pid=$!
    local tries=0
    while [[ ! -s "$number_file" ]] && ((tries < 100)) && kill -0 "$xvfb_pid" 2>/dev/null; do
        sleep 0.1
        tries=$((tries + 1))
    done
    local number
    number=$(tr -d '[:space:]' <"$number_file")
    rm -f "$number_file"
    if [[ -z "$number" ]]; then
        echo "test.sh: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$number"
    echo "== virtual display $DISPLAY, $size"
}

# The sources as .clang-format lays them out: a drift fails here, before any build.
echo "== format: clang-format over the sources"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
    find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
        xargs -0 clang-format --dry-run -Werror
fi

echo "== optimised build: all tests"
time {
    run_build build -DCMAKE_BUILD_TYPE=Release
    start_display
    ctest --test-dir build --output-on-failure --parallel "$jobs"
    stop_display
}

# The web page: its module against the batch runner just built (under Node), and the built
# site in Debian's headless Chromium, served on 127.0.0.1. The driver comes from npm, pinned
# by web/package-lock.json.
echo "== web: the page's module under Node, the page in headless Chromium"
time {
    QUORLITH_BUILD_JOBS=$jobs ./scripts/build-web.sh
    NODE_PATH=${NODE_PATH:-/usr/share/nodejs} \
        cmake --build build-web --target quorlith_stdcompat_check --parallel "$jobs"
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    QUORLITH_NATIVE_BUILD="$PWD/build" QUORLITH_WEB_BUILD="$PWD/build-web" npm --prefix web test
}

# The window tests again on a high-DPI screen, two device pixels a point. The window's minimum
# size is then about 2116 x 1472 pixels, more than the first display's screen holds.
echo "== optimised build: the window tests at QT_SCALE_FACTOR=2"
time {
    start_display 3840x2400
    QT_SCALE_FACTOR=2 ctest --test-dir build --output-on-failure --parallel "$jobs" -L gui
    stop_display
}

# The sanitizer builds are the Qt-free configuration, as on a cluster node without Qt: the core,
# the files, the batch runner, the picture, the window's logic and the Python module, and every
# test of theirs (labels core, files, batch, picture and python; ThreadSanitizer skips python).
# Not the tests labelled script, of scripts that run no compiled code: the Release build ran them.
# No benchmarks. QUORLITH_BUILD_GUI is set, not only defaulted, so that a build folder
# configured with Qt before is reconfigured without it.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLITH_BUILD_BENCH=OFF
           -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=TRUE -DQUORLITH_BUILD_GUI=OFF)

echo "== ThreadSanitizer build, Qt-free: all its tests"
time {
    run_build build-tsan "${sanitized[@]}" -DQUORLITH_SANITIZE=thread
    # Not the Python module's tests: ThreadSanitizer must see every thread and lock of the
    # process from its start, and the interpreter is not built with it, so a module loaded into
    # python3 reports (or misses) races that the interpreter's own locks prevent. The module's
    # threads are the model's, which the core tests above run under ThreadSanitizer.
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -LE "python|script"
}

# With assertions (no NDEBUG): a broken precondition of a model operation stops the tests.
echo "== AddressSanitizer + UBSan build with assertions, Qt-free: all its tests"
time {
    run_build build-asan "${sanitized[@]}" -DQUORLITH_SANITIZE=address,undefined \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g"
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
        ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -LE "python|script"
    # The Python module in an interpreter built without AddressSanitizer: its runtime must be
    # loaded first, and the C++ library with it, or a C++ exception thrown in the module finds no
    # __cxa_throw behind ASan's. Leaks are not checked: the interpreter keeps its objects at exit.
    LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libstdc++.so)" \
        ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1" \
        ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -L python
}
