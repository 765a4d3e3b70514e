#!/usr/bin/env bash
# Installs, from Debian's packages, what Quorlith needs for one purpose:
#   setup.sh        (or: setup.sh run)  build and run the application and the batch runner
#   setup.sh python build the Python module, its tests and examples (includes what "run" needs)
#   setup.sh web    build the web page (WebAssembly) and serve it on this machine
#   setup.sh test   build and run every test (includes what "run", "python" and "web" need)
# Safe to run again: it installs only what is missing and does nothing when all is there.
set -euo pipefail

purpose=${1:-run}

# Building and running the window, the batch runner (JSON run records, man pages at install)
# and the study tool (Python 3; its plots need python3-matplotlib).
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  zlib1g-dev nlohmann-json3-dev
  help2man python3
)
# The Python module (pybind11, NumPy), its tests (pytest, PNGs read by Pillow) and the figures of
# its examples (matplotlib).
python_packages=(
  pybind11-dev python3-dev python3-numpy
  python3-pytest python3-pil python3-matplotlib
)
# The web page: emscripten compiles the core to WebAssembly (it brings Node.js), python3 serves
# the page, and the page's tests drive Debian's Chromium.
web_packages=(
  cmake ninja-build emscripten python3 chromium
)
# The tests, the benchmarks, the format check, the virtual display the window tests use, the
# study tool's plots and the one-node Slurm cluster its cluster test starts.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  python3-matplotlib clang-format
  xvfb xauth xdotool imagemagick locales
  slurmctld slurmd slurm-client munge
)

case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  python) packages=("${run_packages[@]}" "${python_packages[@]}") ;;
  web) packages=("${web_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${python_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: setup.sh [run|python|web|test]" >&2
    exit 2
    ;;
esac
# The page's browser tests install their driver with npm; a Node.js that brings its own npm
# (as some distributions of it do) must not be joined by Debian's.
if [[ "$purpose" == test ]] && ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi
# Mesa's DRI drivers are usually present already; naming them would pull an upgrade.
if [[ "$purpose" != web ]] && ! ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1; then
  packages+=(libgl1-mesa-dri)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
