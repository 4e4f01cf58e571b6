#!/usr/bin/env bash
# The portable zip holds exactly what the panel loads on Windows, in one top folder, with the licences
# of all it carries: nothing missing (a missing DLL stops the program before its window) and nothing it
# does not need. vorelin.exe carries its manifest and its version block.
# Usage: zip-contents-test.sh PACKAGE.zip
set -euo pipefail
zip=$(realpath "${1:?usage: zip-contents-test.sh PACKAGE.zip}")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorelin-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
top=$(basename "$zip" .zip)

expected=$(sort <<EOF_LIST
$top/vorelin.exe
$top/vorelin-watch.exe
$top/vorelin-simulated-board.cmd
$top/Qt6Core.dll
$top/Qt6Gui.dll
$top/Qt6Widgets.dll
$top/Qt6SerialPort.dll
$top/SDL2.dll
$top/platforms/qwindows.dll
$top/styles/qwindowsvistastyle.dll
$top/libstdc++-6.dll
$top/libgcc_s_seh-1.dll
$top/libwinpthread-1.dll
$top/translations/qtbase_ja.qm
$top/translations/qtserialport_ja.qm
$top/qt.conf
$top/licenses/Vorelin.txt
$top/licenses/Qt.txt
$top/licenses/LGPL-3.0.txt
$top/licenses/GPL-3.0.txt
$top/licenses/FreeType.txt
$top/licenses/HarfBuzz.txt
$top/licenses/libpng.txt
$top/licenses/PCRE2.txt
$top/licenses/zlib.txt
$top/licenses/double-conversion.txt
$top/licenses/md4c.txt
$top/licenses/Qt-bundled.txt
$top/licenses/GCC-runtime.txt
$top/licenses/winpthreads.txt
$top/licenses/SDL2.txt
$top/licenses/build/build-qt-mingw.sh
$top/licenses/build/build-sdl2-mingw.sh
EOF_LIST
)
actual=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
if [[ $actual != "$expected" ]]; then
    echo "FAIL: the zip's files differ from what the panel needs (< missing, > not needed):"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi

# Every DLL the program and its plugins import is either in the zip or part of Windows itself.
unzip -q "$zip" -d "$work/unpacked"
shipped=$(cd "$work/unpacked/$top" && find . -name '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]')
missing=
while read -r binary; do
    while read -r dll; do
        lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
        case $lower in
        api-ms-win-* | kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
            oleaut32.dll | ws2_32.dll | msvcrt.dll | comdlg32.dll | winmm.dll | imm32.dll | dwmapi.dll | \
            uxtheme.dll | shlwapi.dll | version.dll | setupapi.dll | netapi32.dll | userenv.dll | \
            d3d9.dll | d3d11.dll | d3d12.dll | dxgi.dll | wtsapi32.dll | mpr.dll | authz.dll | shcore.dll | \
            winspool.drv | comctl32.dll | dwrite.dll | d2d1.dll | dcomp.dll | ntdll.dll | cfgmgr32.dll | \
            crypt32.dll | secur32.dll | bcrypt.dll | iphlpapi.dll | dnsapi.dll | opengl32.dll) ;;
        *) grep -qx "$lower" <<<"$shipped" || missing+="$binary needs $dll; " ;;
        esac
    done < <(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }')
done < <(find "$work/unpacked/$top" -name '*.exe' -o -name '*.dll')
[[ -z $missing ]] || { echo "FAIL: not in the zip: $missing"; exit 1; }

# The licences say what a distributor of these parts must say.
licenses=$work/unpacked/$top/licenses
grep -q "Permission is hereby granted" "$licenses/Vorelin.txt" || { echo "FAIL: Vorelin.txt is not our MIT licence"; exit 1; }
qt_version=$(x86_64-w64-mingw32-strings "$work/unpacked/$top/Qt6Core.dll" | grep -m1 -oE '^6\.[0-9]+\.[0-9]+$' || true)
grep -q "Qt ${qt_version:-?}" "$licenses/Qt.txt" && grep -q "Lesser General Public License version 3" "$licenses/Qt.txt" &&
    grep -q "https://" "$licenses/Qt.txt" || { echo "FAIL: Qt.txt does not name Qt ${qt_version:-?}, the LGPL and its source"; exit 1; }
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$licenses/GCC-runtime.txt" || { echo "FAIL: GCC-runtime.txt lacks the exception"; exit 1; }
grep -q "Sam Lantinga" "$licenses/SDL2.txt" && grep -q "Altered source versions must be plainly marked" "$licenses/SDL2.txt" ||
    { echo "FAIL: SDL2.txt is not SDL's zlib licence"; exit 1; }
# What Qt's build compiled into its DLLs from its own copies, and SDL2 into its DLL, each with its own
# notice: the library named with the DLL that carries it, and the words of its licence. Where the DLL,
# stripped, still shows the library (SIGN), it is looked for there too: a notice without its library
# is a notice to drop.
while IFS='|' read -r file dll named words sign; do
    grep -qF "$named" "$licenses/$file" && grep -qF "$dll" "$licenses/$file" && grep -qF "$words" "$licenses/$file" ||
        { echo "FAIL: $file does not name $named in $dll with its licence ('$words')"; exit 1; }
    [[ -z $sign ]] || grep -qF "$sign" <(x86_64-w64-mingw32-strings -a "$work/unpacked/$top/$dll") ||
        { echo "FAIL: $dll shows no sign of $named ('$sign'): is $file still needed?"; exit 1; }
done <<'EOF_NOTICES'
FreeType.txt|Qt6Gui.dll|FreeType|The FreeType Project LICENSE|FreeType
HarfBuzz.txt|Qt6Gui.dll|HarfBuzz|Permission is hereby granted, without written agreement|harfbuzz
libpng.txt|Qt6Gui.dll|libpng|COPYRIGHT NOTICE, DISCLAIMER, and LICENSE|libpng
PCRE2.txt|Qt6Core.dll|PCRE2|Neither the name of the University of Cambridge|PCRE2
zlib.txt|Qt6Core.dll|zlib|Jean-loup Gailly and Mark Adler|deflate 1.2
double-conversion.txt|Qt6Core.dll|double-conversion|Redistributions in binary form must reproduce|
md4c.txt|Qt6Gui.dll|MD4C|Permission is hereby granted, free of charge|
Qt-bundled.txt|Qt6Core.dll|TinyCBOR|Intel Corporation|
SDL2.txt|SDL2.dll|HIDAPI|This software may be used by anyone for any reason|HIDAPI
EOF_NOTICES
# The notices name no stand-in for an address.
if grep -lE '@[^ ]*\.(invalid|example)\b' "$licenses"/*.txt; then
    echo "FAIL: a notice gives a stand-in address"; exit 1
fi

# Every file of Qt's that is shipped is named, with where it comes from: the translations from Debian's
# qt6-translations, the DLLs built by the script shipped beside the notice, which says how to run it.
for file in $(cd "$work/unpacked/$top" && ls Qt6*.dll platforms/*.dll styles/*.dll translations/*.qm); do
    grep -qF "$file" "$licenses/Qt.txt" || { echo "FAIL: Qt.txt does not name $file"; exit 1; }
done
translations=$(dpkg-query -W -f='${Version}' qt6-translations-l10n 2>/dev/null || echo '?')
grep -q "qt6-translations, version $translations" "$licenses/Qt.txt" ||
    { echo "FAIL: Qt.txt does not name Debian's qt6-translations $translations"; exit 1; }
grep -qF "build-qt-mingw.sh QTBASE_SOURCE_FOLDER QTSERIALPORT_SOURCE_FOLDER" "$licenses/Qt.txt" ||
    { echo "FAIL: Qt.txt does not say how to run build-qt-mingw.sh"; exit 1; }
# The script shipped is the one kept with the prebuilt Qt, where that is at hand.
kept=${VORELIN_TOOLCHAINS:-$here/../../../shared/toolchains}/build-qt-mingw.sh
if [[ -f $kept ]] && ! cmp -s "$kept" "$licenses/build/build-qt-mingw.sh"; then
    echo "FAIL: licenses/build/build-qt-mingw.sh is not $kept (copy it to data/licenses/build/)"
    exit 1
fi

# What Explorer and the loader read from vorelin.exe.
resources=$(python3 "$here/pe-resources.py" "$work/unpacked/$top/vorelin.exe")
for want in "041104B0 FileDescription=モーター基板のリモコン操作パネル" "041104B0 LegalCopyright=Copyright (C) " \
    "041104B0 ProductName=Vorelin" "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2" \
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" "Microsoft.Windows.Common-Controls"; do
    grep -qF "$want" <<<"$resources" || { echo "FAIL: vorelin.exe lacks $want in: $resources"; exit 1; }
done
echo "zip: $(wc -l <<<"$actual") files, exactly the expected ones, every import resolved, licences and manifest in place"
