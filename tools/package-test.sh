#!/usr/bin/env bash
# Builds the .deb, checks what it depends on and holds, and starts the unpacked panel offscreen.
set -euo pipefail
build=$(realpath "${1:?usage: package-test.sh BUILD_DIR}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/vorelin_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins fonts-ipafont-gothic; do
  grep -qE "(^|, )$need( |,|$)" <<<"$depends" || { echo "FAIL: Depends lacks $need"; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/vorelin usr/bin/vorelin-board usr/share/applications/vorelin.desktop \
         usr/share/icons/hicolor/scalable/apps/vorelin.svg; do
  [ -e "$work/root/$f" ] || { echo "FAIL: package lacks /$f"; exit 1; }
done
grep -q '^Name\[ja\]=' "$work/root/usr/share/applications/vorelin.desktop" || { echo "FAIL: no Japanese name"; exit 1; }

"$work/root/usr/bin/vorelin-board" --help >/dev/null
bash "$(dirname "$0")/smoke.sh" "$work/root/usr/bin/vorelin"
