#!/usr/bin/env bash
# The whole single-header cpp-httplib for the browser backend, used header-only by the Linux
# build and the Windows cross build. Debian's libcpp-httplib-dev ships a header of declarations
# whose code lives in a Linux library (which loads OpenSSL), so the header is made here from
# Debian's own source package of the same version: the upstream tarball and Debian's patch
# series (security fixes) from the Debian archive, each checked against the SHA-256 of Debian's
# .dsc before use. Nothing is put in the source tree.
#
#   scripts/fetch_cpp_httplib.sh          fetch when missing; print the folder holding httplib.h
#   scripts/fetch_cpp_httplib.sh --check  print that folder when it holds the checked header,
#                                         else say so and exit 1 (nothing is fetched)
#
# The cache folder is $BGK_DEPS_CACHE, else $XDG_CACHE_HOME/bgkestrel, else ~/.cache/bgkestrel
# (cmake/cpp_httplib.cmake asks --check for it). A download whose checksum differs, or a
# patch that does not apply, stops with a message and leaves no header behind.
set -euo pipefail

VERSION="0.11.4+ds"
DEBIAN_REVISION="1+deb12u1"
MIRROR=${BGK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
POOL="$MIRROR/pool/main/c/cpp-httplib"
ORIG="cpp-httplib_${VERSION}.orig.tar.xz"
ORIG_SHA256="8b1a5df569003b6a4f24c68489bbda5c64aec94697bdc9ebba5d79408b2ae7eb"
DEBIAN_TAR="cpp-httplib_${VERSION}-${DEBIAN_REVISION}.debian.tar.xz"
DEBIAN_SHA256="a0adf8a38610806f6d94ba69839438635e5e6580775e28ff31d6a081e34f1484"
# The header after Debian's patches; the build checks it again before each configure.
HEADER_SHA256="2bcaaeb62b3fee7beed69aa51e14f811f4d0bac3a0c1d6f0f095b02655d80a4e"

if [ -n "${BGK_DEPS_CACHE:-}" ]; then
  cache=$BGK_DEPS_CACHE
elif [ -n "${XDG_CACHE_HOME:-}" ]; then
  cache=$XDG_CACHE_HOME/bgkestrel
elif [ -n "${HOME:-}" ]; then
  cache=$HOME/.cache/bgkestrel
else
  echo "fetch_cpp_httplib: set BGK_DEPS_CACHE, XDG_CACHE_HOME or HOME to a folder for downloads" >&2
  exit 1
fi
dest="$cache/cpp-httplib-${VERSION}-${DEBIAN_REVISION}"
sha256_of() { sha256sum "$1" | cut -d' ' -f1; }

if [ "${1:-}" = "--check" ]; then
  if [ ! -f "$dest/include/httplib.h" ]; then
    echo "fetch_cpp_httplib: no cpp-httplib header in $dest/include" >&2
    exit 1
  fi
  got=$(sha256_of "$dest/include/httplib.h")
  if [ "$got" != "$HEADER_SHA256" ]; then
    echo "fetch_cpp_httplib: $dest/include/httplib.h has SHA-256 $got, expected $HEADER_SHA256" >&2
    exit 1
  fi
  echo "$dest/include"
  exit 0
fi

# Without this header the Linux build falls back to Debian's compiled library; the two should be
# the same version.
installed=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev 2>/dev/null || true)
if [ -n "$installed" ] && [ "$installed" != "$VERSION-$DEBIAN_REVISION" ]; then
  echo "fetch_cpp_httplib: note: libcpp-httplib-dev is $installed here, the whole" \
    "header is $VERSION-$DEBIAN_REVISION (update the pins in $0)" >&2
fi

if [ -f "$dest/include/httplib.h" ] && [ "$(sha256_of "$dest/include/httplib.h")" = "$HEADER_SHA256" ]; then
  echo "$dest/include"
  exit 0
fi

mkdir -p "$cache/downloads"
fetch() {  # fetch FILE SHA256: FILE from the archive into the download folder, checked
  local file=$1 want=$2 got part
  local path="$cache/downloads/$file"
  if [ ! -f "$path" ] || [ "$(sha256_of "$path")" != "$want" ]; then
    echo "fetch_cpp_httplib: downloading $POOL/$file" >&2
    part=$(mktemp "$cache/downloads/.$file.XXXXXX")
    if ! curl -fsSL --retry 3 --connect-timeout 20 -o "$part" "$POOL/$file"; then
      rm -f "$part"
      echo "fetch_cpp_httplib: could not download $POOL/$file" >&2
      exit 1
    fi
    mv -f "$part" "$path"
  fi
  got=$(sha256_of "$path")
  if [ "$got" != "$want" ]; then
    rm -f "$path"
    echo "fetch_cpp_httplib: $file has SHA-256 $got, but Debian's .dsc gives $want;" \
      "the download is refused and removed" >&2
    exit 1
  fi
}
fetch "$ORIG" "$ORIG_SHA256"
fetch "$DEBIAN_TAR" "$DEBIAN_SHA256"

work=$(mktemp -d "$cache/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
tar -xJf "$cache/downloads/$ORIG" -C "$work/src" --strip-components=1
tar -xJf "$cache/downloads/$DEBIAN_TAR" -C "$work/src"
# Debian's patch series, in its order (quilt's format: one patch a line, # for comments).
series="$work/src/debian/patches/series"
if [ -f "$series" ]; then
  while read -r p _; do
    case "$p" in "" | "#"*) continue ;; esac
    if ! patch -d "$work/src" -p1 --batch --forward --quiet < "$work/src/debian/patches/$p"; then
      echo "fetch_cpp_httplib: Debian's patch $p does not apply" >&2
      exit 1
    fi
  done < "$series"
fi
got=$(sha256_of "$work/src/httplib.h")
if [ "$got" != "$HEADER_SHA256" ]; then
  echo "fetch_cpp_httplib: the patched httplib.h has SHA-256 $got, expected $HEADER_SHA256" >&2
  exit 1
fi

mkdir -p "$work/out/include"
cp "$work/src/httplib.h" "$work/src/LICENSE" "$work/out/include/"
rm -rf "$dest.old"
[ -e "$dest" ] && mv "$dest" "$dest.old"
mv "$work/out" "$dest"
rm -rf "$dest.old"
echo "fetch_cpp_httplib: cpp-httplib $VERSION-$DEBIAN_REVISION header in $dest/include" >&2
echo "$dest/include"
