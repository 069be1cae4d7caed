#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libre2-dev
  clang libclang-rt-dev clang-format clang-tidy python3 time
  libcpp-httplib-dev chromium
  # The overlay's windows (GTK 3, WebKitGTK 4.1, X11) and their tests on a virtual X server
  # with a small window manager (openbox) for the window-state checks.
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxext-dev
  xvfb xdotool x11-utils x11-apps openbox
  # The Windows cross build and its tests under Wine (make windows, make windows-test); curl,
  # xz-utils and patch make the whole cpp-httplib header (both builds) from Debian's source
  # package.
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 googletest curl xz-utils patch
)
# The browser tests' driver runs on Node.js; a Node.js from elsewhere is used when present.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The pinned browser driver (package-lock.json); it never downloads a browser of its own.
npm_ci() {
  local here major
  major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  if [ "$major" -lt 20 ]; then
    echo "bootstrap: the browser tests' playwright-core needs Node.js 20 or later (found $(node --version 2>/dev/null || echo none))" >&2
    return 1
  fi
  here="$(cd "$(dirname "$0")/.." && pwd)"
  if [ ! -f "$here/node_modules/playwright-core/package.json" ] ||
     [ "$here/package-lock.json" -nt "$here/node_modules/playwright-core/package.json" ]; then
    echo "bootstrap: npm ci (playwright-core)"
    (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts)
  fi
}

# The whole cpp-httplib header of the browser backend (Linux and Windows builds), made once into
# a cache folder outside the tree.
whole_httplib() {
  "$(dirname "$0")/fetch_cpp_httplib.sh" >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_ci
  whole_httplib
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "bootstrap: these packages are missing: ${missing[*]}" >&2
  echo "bootstrap: run this script as root or install sudo, then try again." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -y
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
npm_ci
whole_httplib
