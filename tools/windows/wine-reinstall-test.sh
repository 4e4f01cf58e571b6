#!/usr/bin/env bash
# Installing again over an installed Vorelin, under Wine: the installer asks whether to remove the old
# version; answered yes and then cancelled on its first page, the old version is still there, whole
# (no lone Uninstall.exe). Run to the end, the old version goes and the new one takes its place, file
# for file, owned by one uninstaller, which then removes what was installed and only that: a file of
# the user's in the folder stays.
# Usage: wine-reinstall-test.sh INSTALLER.exe
set -euo pipefail
installer=$(realpath "${1:?usage: wine-reinstall-test.sh INSTALLER.exe}")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

fail() { echo "FAIL: $*"; exit 1; }

# Wine's dialogs take no synthetic X input: the answers are given from inside, as clicks would be.
press=$wine_test_root/press-dialog.exe
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Wextra -Werror -o "$press" "$here/press-dialog.c"

wine_prefix_make
xvfb_start
registry() { wine reg export "$1" "$wine_test_root/reg.out" /y >/dev/null 2>&1 && iconv -f UTF-16 -t UTF-8 "$wine_test_root/reg.out"; }
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorelin'
folder="$WINEPREFIX/drive_c/Program Files/Vorelin"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorelin"
# What is installed: every file with its contents, the Start-menu folder, and the uninstall entry.
state() {
    (cd "$folder" 2>/dev/null && find . -type f -print0 | sort -z | xargs -0r sha256sum) || true
    (cd "$menu" 2>/dev/null && find . -type f | sort) || true
    registry "$entry" | tr -d '\r' | grep -v '^"EstimatedSize"=' || true
}

wine "$installer" /S
wineserver -w
[[ -f $folder/Uninstall.exe && -f $folder/vorelin.exe ]] || fail "the first install did not install"
installed=$(state)
mkdir -p "$folder/notes"
echo "the user's own" >"$folder/notes/mine.txt"
with_notes=$(state)

# Again, as a user: yes to removing the old version, then Cancel on the first page, and yes to quitting.
wine "$installer" >"$wine_test_root/installer.out" 2>&1 &
running=$!
wine "$press" 6 7 || fail "the installer did not ask about the old version"
wine "$press" 2 1 || fail "the installer showed no page to cancel on"
wine "$press" 6 7 || fail "the installer did not ask whether to quit"
ended() { ! kill -0 "$running" 2>/dev/null; }
wait_for 60 ended || { import -window root "${VORELIN_DEBUG_SHOT:-/dev/null}" 2>/dev/null || true; fail "the installer did not end after Cancel"; }
wait "$running" || true
wineserver -w
[[ $(state) == "$with_notes" ]] ||
    fail "cancelled, the installer still changed what was installed:$(diff <(echo "$with_notes") <(state) || true)"

# Again, to the end (silently, which answers yes): the new version in the old one's place, nothing more.
wine "$installer" /S
wineserver -w
[[ $(state) == "$with_notes" ]] ||
    fail "installed again, the folder differs from one install's:$(diff <(echo "$with_notes") <(state) || true)"

# One uninstaller owns it all: everything installed goes, the user's file stays.
wine "C:\\Program Files\\Vorelin\\Uninstall.exe" /S
wineserver -w
left=$(cd "$folder" && find . -type f | sort)
[[ $left == "./notes/mine.txt" ]] || fail "after the uninstall the folder holds: $left"
[[ ! -e $menu ]] || fail "the uninstaller left the Start-menu folder: $(ls -R "$menu")"
[[ -z $(registry "$entry") ]] || fail "the uninstaller left its entry: $(registry "$entry")"
echo "wine reinstall: cancelled after yes, the old version stayed whole ($(grep -c . <<<"$installed") lines of state);" \
    "run through, one install's files; uninstalled, only the user's file left"
