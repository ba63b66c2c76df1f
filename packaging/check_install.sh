#!/bin/sh
# Installs a built tree into a scratch prefix and checks that exactly the
# programs, the desktop entry and the icons arrive, and that the entry is valid.
#   check_install.sh BUILD_DIR
set -eu
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/quillet
bin/quillet-cli
share/applications/quillet.desktop
share/icons/hicolor/128x128/apps/quillet.png
share/icons/hicolor/16x16/apps/quillet.png
share/icons/hicolor/256x256/apps/quillet.png
share/icons/hicolor/32x32/apps/quillet.png
share/icons/hicolor/48x48/apps/quillet.png
share/icons/hicolor/64x64/apps/quillet.png
share/icons/hicolor/scalable/apps/quillet.svg"
actual="$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
  echo "installed files differ from what is expected:" >&2
  printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
  exit 1
fi
for program in quillet quillet-cli; do
  [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable" >&2; exit 1; }
done
desktop-file-validate "$prefix/share/applications/quillet.desktop"
grep -qx 'Exec=quillet' "$prefix/share/applications/quillet.desktop" || { echo "Exec line is not plain 'quillet'" >&2; exit 1; }
echo "install into a prefix: all files present, desktop entry valid"
