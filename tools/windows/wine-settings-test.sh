#!/usr/bin/env bash
# The room's settings from the registry, under Wine: keys under HKLM lock, keys under HKCU fill in
# and may only lower a limit, and `vorelin.exe --settings` says which is which; a malformed value is
# one line naming the registry key and the key. Then the installer, run silently with the keys as its
# options, writes them under HKLM, and the uninstaller takes them away again.
# Usage: wine-settings-test.sh PACKAGE.zip INSTALLER.exe
set -euo pipefail
zip=$(realpath "${1:?usage: wine-settings-test.sh PACKAGE.zip INSTALLER.exe}")
installer=$(realpath "${2:?usage: wine-settings-test.sh PACKAGE.zip INSTALLER.exe}")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

fail() { echo "FAIL: $*"; exit 1; }

app=$(zip_unpack "$zip")
wine_prefix_make
exe=$(wine_windows_path "$app/vorelin.exe")

system='HKEY_LOCAL_MACHINE\Software\Vorelin\vorelin\panel'
user='HKEY_CURRENT_USER\Software\Vorelin\vorelin\panel'
# As a teacher's installer or reg file writes them: a text value, and numbers as DWORDs.
wine reg add "$system" /v port /t REG_SZ /d 3 /f >/dev/null
wine reg add "$system" /v port_locked /t REG_SZ /d true /f >/dev/null
wine reg add "$system" /v top_speed_steps /t REG_DWORD /d 3 /f >/dev/null
wine reg add "$user" /v port /t REG_SZ /d 9 /f >/dev/null
wine reg add "$user" /v top_speed_steps /t REG_DWORD /d 2 /f >/dev/null
wine reg add "$user" /v keep_alive_ms /t REG_DWORD /d 20 /f >/dev/null
wineserver -w

# Redirected by cmd to a file, in UTF-8, as a teacher would keep it.
wine cmd /c "$exe --settings > Z:${wine_test_root//\//\\}\\settings.txt"
settings=$(tr -d '\r' <"$wine_test_root/settings.txt")
for want in \
    'port=3 ; システムの設定 HKEY_LOCAL_MACHINE\Software\Vorelin\vorelin、固定' \
    'port_locked=true ; システムの設定 HKEY_LOCAL_MACHINE\Software\Vorelin\vorelin、固定' \
    'top_speed_steps=2 ; 利用者の設定 HKEY_CURRENT_USER\Software\Vorelin\vorelin、固定（下げることだけできます）' \
    'レジストリ HKEY_CURRENT_USER\Software\Vorelin\vorelin: キー port の「9」は使いません' \
    'レジストリ HKEY_CURRENT_USER\Software\Vorelin\vorelin: キー keep_alive_ms の値「20」は 50 から 1000 までの整数ではないので使いません。'; do
    grep -qF -- "$want" <<<"$settings" || fail "--settings lacks '$want': $settings"
done
echo "wine settings: HKLM's port and top speed locked, HKCU's lower top speed taken, its port and a bad value each one line:"
echo "$settings"

# A teacher's silent install: the options become the system's keys.
wine reg delete 'HKEY_LOCAL_MACHINE\Software\Vorelin' /f >/dev/null
wine reg delete 'HKEY_CURRENT_USER\Software\Vorelin' /f >/dev/null
wine "$installer" /S /port=5 /top_speed_steps=2 /port_locked=true /board=A50285BI
wineserver -w
# Its output redirected by the shell that starts it: the program writes to the file it is given.
wine 'C:\Program Files\Vorelin\vorelin.exe' --settings >"$wine_test_root/installed.txt"
settings=$(tr -d '\r' <"$wine_test_root/installed.txt")
for want in 'port=5 ; システムの設定 HKEY_LOCAL_MACHINE' 'top_speed_steps=2 ; システムの設定 HKEY_LOCAL_MACHINE' \
    'port_locked=true ; システムの設定 HKEY_LOCAL_MACHINE' 'board=A50285BI ; システムの設定 HKEY_LOCAL_MACHINE' 'connect=false ; 既定'; do
    grep -qF -- "$want" <<<"$settings" || fail "after the installer's options, --settings lacks '$want': $settings"
done
! grep -q '^; vorelin:' <<<"$settings" || fail "the installer wrote a value the panel does not take: $settings"
wine 'C:\Program Files\Vorelin\Uninstall.exe' /S
wineserver -w
! wine reg query 'HKEY_LOCAL_MACHINE\Software\Vorelin' >/dev/null 2>&1 || fail "the uninstaller left HKLM\\Software\\Vorelin"
echo "wine settings: the silent installer's /port= /top_speed_steps= /port_locked= /board= are the system's keys; uninstalled, gone"
