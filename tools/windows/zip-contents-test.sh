#!/usr/bin/env bash
# The portable zip holds exactly what the panel loads on Windows, in one top folder: nothing missing
# (a missing DLL stops the program before its window) and nothing it does not need.
# Usage: zip-contents-test.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: zip-contents-test.sh WINDOWS_BUILD_DIR}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorelin-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
zip=$(ls "$work"/vorelin-*-windows-x64.zip)
top=$(basename "$zip" .zip)

expected=$(sort <<EOF_LIST
$top/vorelin.exe
$top/vorelin-simulated-board.cmd
$top/Qt6Core.dll
$top/Qt6Gui.dll
$top/Qt6Widgets.dll
$top/Qt6SerialPort.dll
$top/platforms/qwindows.dll
$top/styles/qwindowsvistastyle.dll
$top/libstdc++-6.dll
$top/libgcc_s_seh-1.dll
$top/libwinpthread-1.dll
$top/translations/qtbase_ja.qm
$top/translations/qtserialport_ja.qm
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
echo "zip: $(wc -l <<<"$actual") files, exactly the expected ones, every import resolved"
