#!/bin/sh
# Installs a built tree into a scratch prefix and checks that exactly the
# program, its desktop entry, icons, file types, metadata and documents
# arrive, that each is valid, and that the desktop then hands save files and
# item files (which open into the vault) to its entry.
#   check_install.sh BUILD_DIR
set -eu
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="$( (cat <<'LIST'
bin/quillet
libexec/quillet/quillet-editor
share/applications/quillet.desktop
share/doc/quillet/changelog.Debian.gz
share/doc/quillet/copyright
share/icons/hicolor/128x128/apps/quillet.png
share/icons/hicolor/16x16/apps/quillet.png
share/icons/hicolor/256x256/apps/quillet.png
share/icons/hicolor/32x32/apps/quillet.png
share/icons/hicolor/48x48/apps/quillet.png
share/icons/hicolor/64x64/apps/quillet.png
share/icons/hicolor/scalable/apps/quillet.svg
share/man/man1/quillet.1.gz
share/metainfo/org.example.quillet.metainfo.xml
share/mime/packages/quillet.xml
LIST
  cat "$build/optional-install-files.txt") | sed '/^$/d' | LC_ALL=C sort)"
actual="$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
  printf 'installed files differ from what is expected:\nexpected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
  exit 1
fi
[ -x "$prefix/bin/quillet" ] || fail "bin/quillet is not executable"

desktop="$prefix/share/applications/quillet.desktop"
desktop-file-validate "$desktop"
grep -qx 'Exec=quillet %F' "$desktop" || fail "Exec line is not 'quillet %F'"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.quillet.metainfo.xml" >&2 \
  || fail "metainfo does not validate"
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
done

# A desktop that knows only this prefix: the types come from its database,
# and the entry, listed as their default, is what xdg-mime answers.
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share" XDG_CONFIG_HOME="$scratch/config"
export XDG_CONFIG_DIRS="$scratch/config" XDG_CURRENT_DESKTOP=X-Generic
mkdir -p "$scratch/config" "$scratch/files"
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
for pair in hero.vks:application/x-varkan-save:quillet.desktop sword.ite:application/x-varkan-item:quillet.desktop \
            sword.item:application/x-varkan-item:quillet.desktop; do
  file="$scratch/files/${pair%%:*}"
  rest="${pair#*:}"
  type="${rest%%:*}"
  handler="${rest#*:}"
  printf 'x' >"$file"
  got="$(xdg-mime query filetype "$file")"
  [ "$got" = "$type" ] || fail "xdg-mime gives $file the type '$got', not $type"
  default="$(xdg-mime query default "$type")"
  [ "$default" = "$handler" ] || fail "the default for $type is '$default', not '$handler'"
done
echo "install into a prefix: all files present and valid; save and item files open in quillet"
