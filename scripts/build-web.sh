#!/usr/bin/env bash
# Builds the web page into one folder of static files, build-web/site: the page, its script and
# style, the WebAssembly module and its loader, and the examples. Any static host serves it;
# it needs no special headers (no threads, so no cross-origin isolation).
#   scripts/build-web.sh    then, for instance:
#   python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8000
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in emcmake cmake ninja node; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "build-web.sh: $tool is missing (scripts/setup.sh web installs it)" >&2
        exit 1
    fi
done
# Debian's emscripten finds its JavaScript tools (acorn) through Node's search path.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

jobs=${QUORLITH_BUILD_JOBS:-$(nproc)}
emcmake cmake --preset web >/dev/null
cmake --build build-web --target quorlith_web --parallel "$jobs"

site=build-web/site
staging=$(mktemp -d build-web/site.XXXXXX)
trap 'rm -rf "$staging"' EXIT
cp web/site/index.html web/site/style.css web/site/app.js web/site/quorlith-system.js "$staging"/
cp build-web/web/quorlith.js build-web/web/quorlith.wasm "$staging"/
mkdir "$staging/examples"
cp examples/*.quorlith "$staging/examples/"
chmod -R a+rX "$staging"
# The folder is this script's own: replaced whole, so no file of an older build is left in it.
rm -rf "$site"
mv "$staging" "$site"
trap - EXIT
echo "build-web.sh: the page is in $site"
