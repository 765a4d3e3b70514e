#!/usr/bin/env bash
# Builds Quorlith and runs every test: an optimised build with all tests, then ThreadSanitizer
# and AddressSanitizer+UBSan builds that run the core and file tests. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
run_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
}

echo "== optimised build: all tests"
run_build build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure --parallel "$jobs"

# The sanitizer builds need the core and its tests, no benchmarks.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLITH_BUILD_BENCH=OFF)

echo "== ThreadSanitizer build: core and file tests"
run_build build-tsan "${sanitized[@]}" -DQUORLITH_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L 'core|files'

# With assertions (no NDEBUG): a broken precondition of a model operation stops the tests.
echo "== AddressSanitizer + UBSan build with assertions: core and file tests"
run_build build-asan "${sanitized[@]}" -DQUORLITH_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g"
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -L 'core|files'
