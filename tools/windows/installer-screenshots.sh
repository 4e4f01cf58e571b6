#!/usr/bin/env bash
# Every page of the Windows installer and of its uninstaller under Wine in Japanese, as PNGs to look
# at for text that does not fit: Wine draws the pages with its Japanese fonts only under a Japanese
# locale, made here from the system's locale sources into the run's own folder (LOCPATH).
# Advances each page with Return, so the installer runs to its end (and starts the panel, as its
# finish page offers); then the uninstaller does the same.
# Usage: tools/windows/installer-screenshots.sh INSTALLER.exe OUT_DIR
set -euo pipefail
usage="usage: installer-screenshots.sh INSTALLER.exe OUT_DIR"
installer=$(realpath "${1:?$usage}")
out=$(realpath -m "${2:?$usage}")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

mkdir -p "$out" "$wine_test_root/locales"
localedef -i ja_JP -f UTF-8 "$wine_test_root/locales/ja_JP.UTF-8" ||
    { echo "installer-screenshots: no ja_JP locale source (Debian's locales package)" >&2; exit 1; }
export LOCPATH="$wine_test_root/locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
wine_prefix_make
xvfb_start

# The pages of one program, "NAME-N.png", one per Return, until its window is gone or the panel it
# started shows. A page has no event of its own to wait for, and a text caret blinking on it keeps
# two grabs from agreeing: each is taken a fixed while after the Return.
pages() {
    local name=$1 page=0 id
    window_wait '^Vorelin' 60 >/dev/null || { echo "installer-screenshots: no window for $name" >&2; return 1; }
    while ((page < 10)); do
        sleep 2
        id=$(xdotool search --onlyvisible --name '^Vorelin' 2>/dev/null | head -n 1) || break
        [[ -n $id && $(xdotool getwindowname "$id" 2>/dev/null) != 'Vorelin Produced by Team Morvaine' ]] || break
        import -window "$id" "$out/$name-$((page + 1)).png" 2>/dev/null || break
        page=$((page + 1))
        xdotool windowfocus --sync "$id" 2>/dev/null || true
        xdotool key --window "$id" Return 2>/dev/null || true
    done
    echo "installer-screenshots: $page pages of $name in $out"
}

wine "$installer" >/dev/null 2>&1 &
pages installer
# The panel its finish page started, closed with the prefix's other programs.
wineserver -k || true
wine "$installer" /S
timeout 60 wineserver -w
wine 'C:\Program Files\Vorelin\Uninstall.exe' >/dev/null 2>&1 &
pages uninstaller
