#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages (scripts/debian_packages.sh builds them) as a
# user would, with dpkg, and builds and runs the C consumer against the
# library under /usr: through pkg-config and through find_package, with no
# search path given, shared and static. Then it checks what the packages
# hold (the dependency that a program built against the library records,
# no run path in sbtool, every function's manual page, the HTML reference,
# the copyright), removes them, and builds against the .tar.gz that cpack
# made, unpacked in a folder of its own.
#
#   tests/install/check_packages.sh TGZ DEB...
#
# The packages go into a private copy of the system: /usr, /etc and /var are
# overlaid in a mount namespace of this script's own, so that nothing is
# installed on the machine and nothing on it is disturbed. Where no
# namespace can be made, CI (CI=true) installs them on the machine and
# removes them afterwards; anywhere else the .deb part is skipped with a
# note.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$0")/../.."
mode=check
if [ "${1:-}" = --inside ]; then  # run again by itself in the namespace: --inside WORK TGZ DEB...
  mode=inside
  work=$2
  shift 2
fi
[ $# -ge 2 ] || { echo "usage: check_packages.sh TGZ DEB..." >&2; exit 2; }
tgz=$(realpath "$1")
shift
debs=()
for deb in "$@"; do debs+=("$(realpath "$deb")"); done
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
# The nine functions, each of which has a manual page and a place in the
# HTML reference.
functions=(sb_ascToDouble sb_checkDate sb_checkTime sb_getConvCode sb_wcsToDouble sb_zdbcConvert sb_zdbcNative
  sb_zsqlConvert sb_zsqlTypeLength)
consumer=$PWD/tests/c/consumer.c
cc=${CC:-cc}
fail() { echo "package check failed: $*" >&2; exit 1; }
step() { echo "-- package check: $*"; }

# pc --cflags|--libs: what pkg-config says of zlvsbase11, without the
# trailing blank.
pc() { local out; out=$(pkg-config "$1" zlvsbase11); echo "${out%"${out##*[! ]}"}"; }

# build_consumers DIR [PKG_CONFIG_PATH [CMAKE_PREFIX_PATH]]: the consumer
# built through pkg-config and through the CMake package, then run.
build_consumers() {
  local dir=$1 pcpath=${2:-} prefixpath=${3:-}
  mkdir -p "$dir"
  local cflags libs
  cflags=$(PKG_CONFIG_PATH=$pcpath pc --cflags)
  libs=$(PKG_CONFIG_PATH=$pcpath pc --libs)
  echo "   pkg-config --cflags: '$cflags'  --libs: '$libs'"
  # shellcheck disable=SC2086
  "$cc" -std=c99 -Wall -Wextra -Werror -pedantic $cflags "$consumer" $libs -o "$dir/pc_consumer"
  cmake -S tests/install -B "$dir/cmake" -DCONSUMER_SOURCE="$consumer" ${prefixpath:+-DCMAKE_PREFIX_PATH="$prefixpath"} \
    >/dev/null
  cmake --build "$dir/cmake" >/dev/null
}

# same_file A B: both name the same file (/lib is /usr/lib on Debian 12).
same_file() { [ -n "$1" ] && [ "$(realpath "$1")" = "$(realpath "$2")" ]; }

# The part that runs with the packages installed: the system's own search
# paths only.
inside() {
  step "dpkg -i ${packages[*]}"
  dpkg -i "${debs[@]}" >/dev/null
  for package in "${packages[@]}"; do
    echo "   $package $(dpkg-query -W -f='${Version} ${Status}' "$package")"
  done
  local lib
  lib=$(dpkg -L libzlvsbase11-1 | grep -E '/libzlvsbase11\.so\.[0-9]+\.[0-9]+\.[0-9]+$')
  [[ $lib == /usr/lib/* ]] || fail "the library is not under /usr/lib: $lib"

  step "the consumer against /usr, through pkg-config and find_package"
  build_consumers "$work/deb"
  [ -z "$(pc --cflags)" ] || fail "pkg-config --cflags names a system folder"
  [ "$(pc --libs)" = "-lzlvsbase11" ] || fail "pkg-config --libs names a system folder"
  "$work/deb/pc_consumer" || fail "the pkg-config consumer failed"
  "$work/deb/cmake/consumer" || fail "the find_package consumer failed"
  # The -dev package's static library, through find_package and through
  # pkg-config --static with cc -static (no shared library at all).
  cmake -S tests/install -B "$work/deb/cmake-static" -DCONSUMER_SOURCE="$consumer" -Dzlvsbase11_SHARED_LIBS=OFF \
    >/dev/null
  cmake --build "$work/deb/cmake-static" >/dev/null
  "$work/deb/cmake-static/consumer" || fail "the find_package consumer of the static library failed"
  if ldd "$work/deb/cmake-static/consumer" | grep -q libzlvsbase11; then
    fail "the find_package consumer of the static library loads the shared one"
  fi
  # shellcheck disable=SC2046
  "$cc" -static -std=c99 -Wall -Wextra -Werror -pedantic $(pkg-config --static --cflags zlvsbase11) "$consumer" \
    $(pkg-config --static --libs zlvsbase11) -o "$work/deb/pc_static"
  "$work/deb/pc_static" || fail "the pkg-config --static consumer failed"
  echo "   and the static library, through find_package and through pkg-config --static (cc -static)"
  same_file "$(ldd "$work/deb/pc_consumer" | sed -n 's/.*libzlvsbase11\.so\.1 => \([^ ]*\).*/\1/p')" "$lib" ||
    fail "the consumer did not load the library from /usr"

  # A program built against the library depends on the runtime package at
  # the version that brought the symbols it uses, not on this version
  # exactly (debian/libzlvsbase11-1.symbols).
  mkdir -p "$work/shlibdeps/debian"
  printf 'Source: consumer\n\nPackage: consumer\nArchitecture: any\n' >"$work/shlibdeps/debian/control"
  local depends
  depends=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "$work/deb/pc_consumer" 2>/dev/null)
  echo "   the consumer's $depends"
  grep -Eq '(^|[=,] ?)libzlvsbase11-1 \(>= 1\.0\.0\)(,|$)' <<<"$depends" ||
    fail "a program built against the library does not depend on libzlvsbase11-1 (>= 1.0.0)"

  step "sbtool"
  if readelf -d /usr/bin/sbtool | grep -Eq 'RPATH|RUNPATH'; then fail "/usr/bin/sbtool carries a run path"; fi
  sbtool --version | sed 's/^/   /'
  same_file "$(sbtool --version | sed -n 's/^library *//p')" "$lib" || fail "sbtool did not load the library from /usr"

  step "the manuals: each function's page, compressed, readable with man -l from anywhere"
  local function page name
  for function in "${functions[@]}"; do
    page=$(man -w "$function" 2>/dev/null) || fail "man $function finds no page"
    [[ $page == *.gz ]] || fail "the page of $function is not compressed: $page"
    # The page opens at the function: the NAME section, up to the next
    # heading, names it.
    name=$(MANWIDTH=200 man "$function" 2>/dev/null | sed -n '/^NAME/,/^[A-Z]/{/^ /p}')
    grep -qw -- "$function" <<<"$name" || fail "man $function opens at another page:$name"
  done
  echo "   man opens at each of the ${#functions[@]} functions"
  for page in $(dpkg -L "${packages[@]}" | grep -E '^/usr/share/man/man[0-9]/'); do
    [ -d "$page" ] && continue
    [[ $page == *.gz ]] || fail "$page is not compressed"
    (cd "$work" && MANWIDTH=80 man -l "$page" 2>"$work/man.err" | grep -q .) || fail "man -l $page renders nothing"
    [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
  done
  echo "   man -l renders every installed page"

  step "the HTML reference and the copyright"
  local html=/usr/share/doc/libzlvsbase11-dev/html index target
  index=$html/index.html
  [ -f "$index" ] || fail "no $index"
  for function in "${functions[@]}"; do
    grep -Eq "<a [^>]*href=\"[^\"]+\"[^>]*>$function\(\)</a>" "$index" || fail "the main page does not link $function"
  done
  grep -Eq '<a [^>]*href="packed_forms\.html"' "$index" || fail "the main page does not link the packed forms"
  grep -Eq '<a [^>]*href="[^"]+"[^>]*>ST_BAD_ESCAPE</a>' "$index" || fail "the main page does not link the status codes"
  # Its own links, without the ones to other sites, lead to installed pages.
  for target in $(grep -Eo 'href="[^"]*"' "$index" | sed 's/^href="//; s/"$//; /:/d; s/#.*//; /^$/d' | sort -u); do
    [ -f "$html/$target" ] || fail "the main page links $target, which is not installed"
  done
  echo "   $index links every function, the status codes and the packed forms"
  for package in "${packages[@]}"; do
    [ -d "/usr/share/doc/$package" ] || continue
    cmp -s "/usr/share/doc/$package/copyright" debian/copyright || fail "the copyright of $package is not debian/copyright"
  done

  step "dpkg -r ${packages[*]}"
  dpkg -r "${packages[@]}" >/dev/null
  [ ! -e "$lib" ] && [ ! -e /usr/bin/sbtool ] && [ ! -e /usr/include/zlvsbase11.h ] && [ ! -e "$index" ] ||
    fail "dpkg -r left files behind"
}

if [ $mode = inside ]; then
  inside
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The overlays: each folder's changes go to a tmpfs of the namespace's own.
overlay_script='
  set -e
  mount -t tmpfs zlv-packages "$1/overlay"
  for dir in usr etc var; do
    mkdir -p "$1/overlay/$dir/upper" "$1/overlay/$dir/work"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$1/overlay/$dir/upper,workdir=$1/overlay/$dir/work" "/$dir"
  done
  shift
  exec "$@"'
mkdir -p "$work/overlay"
if unshare --mount --propagation private true 2>/dev/null &&
  unshare --mount --propagation private sh -c "mount -t tmpfs probe '$work/overlay' && umount '$work/overlay'" 2>/dev/null; then
  unshare --mount --propagation private sh -c "$overlay_script" sh "$work" \
    bash "$script" --inside "$work" "$tgz" "${debs[@]}"
elif [ "${CI:-}" = true ]; then
  step "no mount namespace here: installing on the machine (CI)"
  for package in "${packages[@]}"; do
    if dpkg -s "$package" >/dev/null 2>&1; then fail "$package is installed on this machine already"; fi
  done
  trap 'dpkg -r "${packages[@]}" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  inside
else
  echo "-- package check: no mount namespace can be made here; the .deb is not installed (CI installs it)"
fi

step "the .tar.gz, unpacked in a folder of its own"
mkdir -p "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
top=$(find "$work/tgz" -mindepth 1 -maxdepth 1 -type d)
pcdir=$(dirname "$(find "$top" -name zlvsbase11.pc)")
build_consumers "$work/tgz-build" "$pcdir" "$top"
libdir=$(dirname "$pcdir")
LD_LIBRARY_PATH=$libdir "$work/tgz-build/pc_consumer" || fail "the pkg-config consumer of the .tar.gz failed"
"$work/tgz-build/cmake/consumer" || fail "the find_package consumer of the .tar.gz failed"
LD_LIBRARY_PATH=$libdir "$top/bin/sbtool" code wchar char | grep -q '^wchar -> char: 22$' || fail "the archive's sbtool does not run"
[ -f "$top/share/doc/zlvsbase11/html/index.html" ] || fail "the .tar.gz holds no HTML reference"
echo "-- package check passed"
