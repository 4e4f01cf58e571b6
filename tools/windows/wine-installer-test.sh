#!/usr/bin/env bash
# The Windows installer under Wine: built by CPack, run silently (/S), the installed panel started from
# Program Files, then the uninstaller run silently; checks what lands where and that it all goes again.
# Usage: wine-installer-test.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: wine-installer-test.sh WINDOWS_BUILD_DIR}")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$wine_test_root/nsis" >"$wine_test_root/cpack.log" 2>&1 ||
    { cat "$wine_test_root/cpack.log"; fail "CPack did not build the installer"; }
installer=$(ls "$wine_test_root"/nsis/vorelin-*-windows-x64.exe)
wine_prefix_make
xvfb_start

wine "$installer" /S
wineserver -w
folder="$WINEPREFIX/drive_c/Program Files/Vorelin"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorelin"
for file in vorelin.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
    translations/qtbase_ja.qm translations/qtserialport_ja.qm Uninstall.exe; do
    [[ -f $folder/$file ]] || fail "the installer did not put $file under Program Files\\Vorelin"
done
[[ -f $menu/Vorelin.lnk ]] || fail "no Start-menu entry Vorelin: $(ls -R "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" 2>&1)"
[[ -f "$menu/Vorelin（模擬ボード）.lnk" ]] || fail "no Start-menu entry Vorelin（模擬ボード）: $(ls "$menu" 2>&1)"

# The installed panel starts from its own folder, with nothing on WINEPATH.
wine "C:\\Program Files\\Vorelin\\vorelin.exe" >"$wine_test_root/panel.out" 2>&1 &
panel=$!
window=$(window_wait '^Vorelin Produced by Team Morvaine$' 90) || fail "the installed panel's window did not appear"
sleep 1
xdotool mousemove --window "$window" 452 408 click 1 # 終了
for _ in $(seq 100); do kill -0 "$panel" 2>/dev/null || break; sleep 0.1; done
kill -0 "$panel" 2>/dev/null && fail "終了 did not end the installed panel"
status=0
wait "$panel" || status=$?
[[ $status == 0 ]] || fail "the installed panel ended with status $status"

# The uninstaller copies itself elsewhere and returns at once; wineserver -w waits for the copy.
wine "C:\\Program Files\\Vorelin\\Uninstall.exe" /S
wineserver -w
[[ ! -e $folder/vorelin.exe ]] || fail "the uninstaller left vorelin.exe: $(ls -R "$folder")"
[[ ! -e $menu/Vorelin.lnk ]] || fail "the uninstaller left the Start-menu entry"
[[ ! -e "$menu/Vorelin（模擬ボード）.lnk" ]] || fail "the uninstaller left the Start-menu entry Vorelin（模擬ボード）"
echo "wine installer: installed under Program Files with a Start-menu entry, started, uninstalled"
