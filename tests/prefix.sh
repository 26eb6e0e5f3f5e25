# SPDX-License-Identifier: MIT
# Sourced by the tests of an installed panel: sets prefix from the script's first arguments,
# either `--prefix PREFIX` (an unpacked package's /usr) or `BUILD_DIR` (installed here, into
# a temporary prefix), and taken to the number of arguments they were. Needs tests/prologue.sh.
# The panel starts there in a clean environment, as from a menu; sanitizer_settings holds the
# sanitizer build's settings, which pass through: they are the harness's, not the user's.
# Usage: installed_prefix "$@"; shift "$taken"
installed_prefix() {
    if [ "$1" = --prefix ]; then
        prefix=$2 taken=2
    else
        prefix=$work/prefix taken=1
        cmake --install "$1" --prefix "$prefix" >/dev/null
    fi
}

sanitizer_settings=()
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    if [ -n "${!v:-}" ]; then sanitizer_settings+=("$v=${!v}"); fi
done
