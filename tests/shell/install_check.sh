#!/bin/sh
# Installs the build into a temporary prefix and checks that the programs, the assets and the bus activation file
# land where the programs look for them.
set -eu
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install check: $*" >&2; exit 1; }
for program in Zamtrel Online Drevik Tolmar Sovik; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program missing"
done
ls "$prefix"/lib*/libPellocart.so* >/dev/null 2>&1 || fail "libPellocart.so missing"
[ -f "$prefix/share/zamtrel/Languages/简体中文.ini" ] || fail "language file missing"
[ -d "$prefix/share/zamtrel/XML" ] || fail "settings seeds missing"
[ -d "$prefix/share/zamtrel/Skins/Vista" ] || fail "skins missing"
[ ! -e "$prefix/share/zamtrel/dbus-1" ] || fail "the bus file belongs under share/dbus-1"
service="$prefix/share/dbus-1/services/org.zamtrel.Zamtrel.service"
[ -f "$service" ] || fail "bus activation file missing"
grep -qx 'Name=org.zamtrel.Zamtrel' "$service" || fail "bus name wrong"
grep -q '^Exec=/.*/bin/Zamtrel$' "$service" || fail "Exec is not an absolute path to Zamtrel"
echo "install check passed"
