#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it: run silently (/S), every Start-menu entry started
# as Windows starts it (the .lnk, through `start`) until the panel's window shows, then the uninstaller
# run silently. Checks what lands where (program, licences, version information) and that afterwards
# nothing of ours is left: no file, folder, shortcut or registry key.
# Usage: wine-installer-test.sh WINDOWS_BUILD_DIR INSTALLER.exe PLACES_EXE (vorelin_button_places.exe)
set -euo pipefail
usage="usage: wine-installer-test.sh WINDOWS_BUILD_DIR INSTALLER.exe PLACES_EXE"
build=$(realpath "${1:?$usage}")
installer=$(realpath "${2:?$usage}")
places_exe=$(realpath "${3:?$usage}")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

fail() { echo "FAIL: $*"; exit 1; }

# The installer's own version block, which Explorer shows before anyone runs it: the version is the
# one in the package's name, and so the one vorelin.exe --version prints.
version=$(basename "$installer" .exe)
version=${version#vorelin-}
version=${version%-windows-x64}
versions=$(python3 "$here/pe-resources.py" "$installer")
grep -qF "041103a4 LegalCopyright=Copyright (C) " <<<"$versions" || fail "the installer's version block has no copyright: $versions"
for want in "ProductName=Vorelin" "CompanyName=Team Morvaine" "ProductVersion=$version" "FileVersion=$version" \
    "FileDescription=Vorelin のセットアッププログラム"; do
    grep -qxF "041103a4 $want" <<<"$versions" || fail "the installer's version block has no $want: $versions"
done
grep -qx "fixed FileVersion=${version%%+*}\.[0-9]* ProductVersion=${version%%+*}\.[0-9]*" <<<"$versions" ||
    fail "the installer's version numbers are not those of $version: $versions"

wine_prefix_make
xvfb_start
# Everything the installer leaves in the registry shows up against this picture of it.
registry() { wine reg export "$1" "$wine_test_root/reg.out" /y >/dev/null 2>&1 && iconv -f UTF-16 -t UTF-8 "$wine_test_root/reg.out"; }
ours() { grep -i -e vorelin -e morvaine || true; }
[[ -z $(registry HKLM\\Software | ours) ]] || fail "a fresh prefix already names us in its registry"

wine "$installer" /S
wineserver -w
folder="$WINEPREFIX/drive_c/Program Files/Vorelin"
menu_windows='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Vorelin'
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorelin"
for file in vorelin.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll SDL2.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
    translations/qtbase_ja.qm translations/qtserialport_ja.qm qt.conf Uninstall.exe licenses/Vorelin.txt licenses/Qt.txt licenses/LGPL-3.0.txt \
    licenses/GPL-3.0.txt licenses/GCC-runtime.txt licenses/winpthreads.txt licenses/SDL2.txt licenses/FreeType.txt \
    licenses/HarfBuzz.txt licenses/libpng.txt licenses/PCRE2.txt licenses/zlib.txt licenses/double-conversion.txt \
    licenses/md4c.txt licenses/Qt-bundled.txt \
    licenses/build/build-qt-mingw.sh licenses/build/build-sdl2-mingw.sh; do
    [[ -f $folder/$file ]] || fail "the installer did not put $file under Program Files\\Vorelin"
done
[[ -f "$menu/Vorelin のアンインストール.lnk" ]] || fail "no Start-menu entry for the uninstaller: $(ls "$menu")"
uninstaller_versions=$(python3 "$here/pe-resources.py" "$folder/Uninstall.exe")
for want in "ProductName=Vorelin" "ProductVersion=$version" "FileDescription=Vorelin のアンインストーラー"; do
    grep -qxF "041103a4 $want" <<<"$uninstaller_versions" || fail "the uninstaller's version block has no $want: $uninstaller_versions"
done
# The entry of Settings › Apps: its version, publisher, icon and size (in KiB, within a tenth of the folder's).
entry=$(registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorelin' | tr -d '\r')
value() { sed -n "s/^\"$1\"=//p" <<<"$entry"; }
[[ $(value DisplayVersion) == "\"$version\"" ]] || fail "the uninstall entry's DisplayVersion is $(value DisplayVersion), not $version"
[[ $(value Publisher) == '"Team Morvaine"' ]] || fail "the uninstall entry's Publisher is $(value Publisher)"
[[ $(value DisplayIcon) == '"C:\\Program Files\\Vorelin\\vorelin.exe"' ]] || fail "the uninstall entry's DisplayIcon is $(value DisplayIcon)"
size=$(value EstimatedSize)
[[ $size == dword:* ]] || fail "the uninstall entry has no EstimatedSize: $entry"
size=$((16#${size#dword:}))
folder_size=$(du -sk --apparent-size "$folder" | cut -f1)
((size * 10 >= folder_size * 9 && size * 10 <= folder_size * 11)) ||
    fail "the uninstall entry's EstimatedSize is $size KiB, the folder holds $folder_size KiB"
grep -qi morvaine <<<"$(registry 'HKLM\Software\Team Morvaine')" || fail "the installer did not record its folder"

# Where 終了 is, from the control table, with the compiler's DLLs the installed folder carries.
read -r _ end_x end_y _ < <(WINEPATH=$(wine_windows_path "$folder") wine "$places_exe" | tr -d '\r' | grep '^END ') ||
    fail "no place for END from vorelin_button_places.exe"

# Each entry as Windows starts it, from the shortcut alone: nothing on WINEPATH, no working folder of ours.
entries=0
while IFS=$'\t' read -r name _; do
    [[ -f $menu/$name.lnk ]] || fail "no Start-menu entry $name: $(ls "$menu")"
    (cd / && exec wine start /wait "$menu_windows\\$name.lnk") >"$wine_test_root/entry.out" 2>&1 &
    entry=$!
    window=$(window_wait '^Vorelin Produced by Team Morvaine$' 90) ||
        fail "the Start-menu entry $name started no panel: $(cat "$wine_test_root/entry.out")"
    wait_painted 10 "$window" || fail "the panel started by $name was never drawn"
    xdotool mousemove --window "$window" "$end_x" "$end_y" click 1 # 終了
    gone() { ! xdotool search --onlyvisible --name '^Vorelin Produced by Team Morvaine$' >/dev/null 2>&1; }
    wait_for 10 gone || fail "終了 did not close the panel started by $name"
    # start may return before the program it started ends: the prefix is idle once the panel has gone.
    timeout 30 wineserver -w || fail "the panel started by $name did not end after 終了"
    status=0
    wait "$entry" || status=$?
    [[ $status == 0 ]] || fail "starting $name ended with status $status: $(cat "$wine_test_root/entry.out")"
    entries=$((entries + 1))
done <"$build/packaging/start-menu-entries.txt"
((entries > 0)) || fail "no Start-menu entries listed in $build/packaging/start-menu-entries.txt"

# The uninstaller copies itself elsewhere and returns at once; wineserver -w waits for the copy.
wine "C:\\Program Files\\Vorelin\\Uninstall.exe" /S
wineserver -w
[[ ! -e $folder ]] || fail "the uninstaller left Program Files\\Vorelin: $(ls -R "$folder")"
[[ ! -e $menu ]] || fail "the uninstaller left the Start-menu folder: $(ls -R "$menu")"
left=$(cd "$WINEPREFIX/drive_c" && find . -ipath "*vorelin*" -o -ipath "*morvaine*" 2>/dev/null || true)
[[ -z $left ]] || fail "the uninstaller left: $left"
for hive in HKLM\\Software HKCU\\Software; do
    [[ -z $(registry "$hive" | ours) ]] || fail "the uninstaller left in $hive: $(registry "$hive" | ours)"
done
echo "wine installer: $entries Start-menu entries started the panel; installed with licences and versions; uninstalled to nothing"
