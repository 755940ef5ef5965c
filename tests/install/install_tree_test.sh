#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR under a prefix, moves the prefix elsewhere and checks
# that the installed programs run from there without the build tree: the engine is found through
# the programs' own RUNPATH ($ORIGIN/../lib), the desktop files are valid.
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/vorla95 >/dev/null
mv "$scratch/dest/opt/vorla95" "$scratch/moved"
root=$scratch/moved

for f in bin/vorla-cli lib/libvorla95.so share/applications/vorla95.desktop \
         share/mime/packages/vorla95.xml share/icons/hicolor/scalable/apps/vorla95.svg \
         share/icons/hicolor/48x48/apps/vorla95.png share/man/man1/vorla95.1 share/man/man1/vorla-cli.1; do
  [[ -e "$root/$f" ]] || fail "$f is not installed"
done

# No path of the build tree is written into what was installed.
for bin in "$root"/bin/*; do
  runpath=$(readelf -d "$bin" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')
  [[ "$runpath" == '$ORIGIN/../lib' ]] || fail "$(basename "$bin") has RUNPATH '$runpath'"
done

# The moved vorla-cli runs and loads the engine of the moved prefix.
cd "$scratch"
env -u LD_LIBRARY_PATH "$root/bin/vorla-cli" --version >/dev/null || fail "vorla-cli --version"
loaded=$(env -u LD_LIBRARY_PATH LD_DEBUG=files "$root/bin/vorla-cli" info "$source/examples/demo.mid" 2>&1 >/dev/null |
         sed -n 's/.*file=\([^ ]*libvorla95\.so\) .*generating link map.*/\1/p' | head -1)
[[ "$loaded" == "$root/"* ]] || fail "vorla-cli loaded the engine from '$loaded'"
env -u LD_LIBRARY_PATH "$root/bin/vorla-cli" info "$source/examples/demo.mid" >/dev/null || fail "vorla-cli info"

if [[ -x "$root/bin/vorla95" ]]; then
  env -u LD_LIBRARY_PATH "$root/bin/vorla95" --version >/dev/null || fail "vorla95 --version"
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/vorla95.desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is missing: the .desktop entry is not validated" >&2
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$root/share/mime" || fail "update-mime-database"
  grep -q '^60:application/x-vorla-file-list:\*\.mls' "$root/share/mime/globs2" ||
    grep -q 'application/x-vorla-file-list:\*\.mls' "$root/share/mime/globs2" || fail "*.mls is not a known type"
  grep -q 'audio/x-recomposer-g36:\*\.g18' "$root/share/mime/globs2" || fail "*.g18 is not a known type"
fi
echo "install tree OK"
