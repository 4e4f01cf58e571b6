#!/usr/bin/env bash
# Builds the .deb and checks it as Debian would: what it depends on and holds, stripped binaries,
# copyright and changelog, a valid desktop entry and icon, lintian without errors; then starts the
# unpacked panel offscreen.
set -euo pipefail
build=$(realpath "${1:?usage: package-test.sh BUILD_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work HOME=$work/home
mkdir -p "$HOME"

fail() { echo "FAIL: $*"; exit 1; }

# An older commit's package in the folder, as a second build leaves one, and a file of another name.
packages=$work/package
mkdir -p "$packages"
touch "$packages/vorelin_0.9.0+git1.g0000000_amd64.deb" "$packages/other_1.0_amd64.deb"
cpack --config "$build/CPackConfig.cmake" -B "$packages" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$packages"/vorelin_*.deb)
[ ${#debs[@]} = 1 ] || fail "vorelin_*.deb matches ${#debs[@]} packages: ${debs[*]##*/}"
[ -e "$packages/other_1.0_amd64.deb" ] || fail "making the package removed a file of another name"
deb=${debs[0]}
echo "package: $(basename "$deb"), the only vorelin_*.deb in its folder"
version=$(dpkg-deb -f "$deb" Version)

# A development build's version grows with each commit, so that apt takes a newer package for newer.
source=$(dirname "$here")
if [[ $version =~ ^(.*)\+git([0-9]+)\.g([0-9a-f]+)$ ]]; then
  release=${BASH_REMATCH[1]} commits=${BASH_REMATCH[2]} commit=${BASH_REMATCH[3]}
  if git -C "$source" rev-parse --verify -q "$commit^{commit}" >/dev/null; then
    counted=$(git -C "$source" rev-list --count "$commit")
    [ "$commits" = "$counted" ] || fail "version $version counts $commits commits; $commit has $counted"
  fi
  dpkg --compare-versions "$version" gt "$release+git$((commits - 1)).gfffffff" \
    || fail "version $version does not sort after the commit before"
  dpkg --compare-versions "$version" gt "$release" || fail "version $version does not sort after $release"
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libfontconfig1 libxcb-xkb1 libsdl2-2.0-0 qt6-qpa-plugins qt6-wayland \
            fonts-ipafont-gothic qt6-translations-l10n; do
  grep -qE "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
doc=usr/share/doc/vorelin
for f in usr/bin/vorelin usr/bin/vorelin-board usr/share/applications/vorelin.desktop \
         usr/share/icons/hicolor/scalable/apps/vorelin.svg $doc/copyright $doc/changelog.gz $doc/vorelin.conf.example \
         usr/share/man/man1/vorelin.1.gz usr/share/man/man1/vorelin-board.1.gz; do
  [ -e "$root/$f" ] || fail "package lacks /$f"
done

# Debug info stays in the build tree; the package ships stripped executables.
for f in "$root"/usr/bin/*; do
  what=$(file -b "$f")
  [[ $what == *", stripped"* ]] || fail "/usr/bin/$(basename "$f") is not stripped: $what"
done

# Machine-readable copyright: the format line first, then our own licence with its text.
head -n 1 "$root/$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright does not start with the machine-readable format line"
for line in 'Files: \*' 'Copyright: 2026 Team Morvaine' 'License: MIT' ' Permission is hereby granted, free of charge.*'; do
  grep -qx -- "$line" "$root/$doc/copyright" || fail "copyright lacks a line matching: $line"
done

# The changelog: gzip without a stored name or time (same sources, same bytes), and its newest entry
# names the version being packaged.
for gz in "$root/$doc/changelog.gz" "$root"/usr/share/man/man1/*.gz; do
  gzip -t "$gz" || fail "$gz is not valid gzip"
  header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
  flags=$((16#${header:6:2}))
  (( (flags & 8) == 0 )) || fail "$(basename "$gz") stores a file name (gzip without -n)"
  [ "${header:8:8}" = 00000000 ] || fail "$(basename "$gz") stores a time stamp (gzip without -n)"
done
newest=$(gzip -dc "$root/$doc/changelog.gz" | dpkg-parsechangelog -l- -SVersion)
[ "$newest" = "$version" ] || fail "changelog's newest entry is $newest, the package is $version"
# The manual pages name the same version in their heading, as --version prints it.
for page in "$root"/usr/share/man/man1/*.gz; do
  heading=$(gzip -dc "$page" | sed -n '1{/^\.TH /p}')
  grep -qF "\"vorelin $version\"" <<<"$heading" || fail "$(basename "$page")'s heading is '$heading', the package is $version"
done

desktop=$root/usr/share/applications/vorelin.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
grep -q '^Name\[ja\]=' "$desktop" || fail "no Japanese name"
# The action starts the installed program with the option its menu entry names, as the desktop will.
grep -q '^Name\[ja\]=模擬ボードで開く$' "$desktop" || fail "no action 模擬ボードで開く"
action=$(sed -n '/^\[Desktop Action simulated-board\]/,/^\[/s/^Exec=//p' "$desktop")
[ "$action" = "vorelin --simulated-board" ] || fail "the action runs '$action'"
connect_action=$(sed -n '/^\[Desktop Action connect\]/,/^\[/s/^Exec=//p' "$desktop")
[ "$connect_action" = "vorelin --connect" ] || fail "the connect action runs '$connect_action'"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"
rsvg-convert -w 48 -h 48 -o "$work/icon.png" "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" \
  || fail "the icon does not render"
file -b "$work/icon.png" | grep -q '^PNG image data, 48 x 48' || fail "the icon renders as $(file -b "$work/icon.png")"

# Errors (or lintian failing to run) fail the test; warnings and the rest are printed for the log.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /' || true
[ $status -eq 0 ] && ! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors (status $status)"

"$root/usr/bin/vorelin-board" --help >/dev/null
bash "$here/smoke.sh" "$root/usr/bin/vorelin"
# shellcheck disable=SC2086 # the action's words, as the desktop splits them
bash "$here/smoke.sh" "$root/usr/bin/"$action
