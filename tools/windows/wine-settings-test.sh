#!/usr/bin/env bash
# The room's settings from the registry, under Wine: keys under HKLM lock, keys under HKCU fill in
# and may only lower a limit, and `vorelin.exe --settings` says which is which; a malformed value is
# one line naming the registry key and the key.
# Usage: wine-settings-test.sh PACKAGE.zip
set -euo pipefail
zip=$(realpath "${1:?usage: wine-settings-test.sh PACKAGE.zip}")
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
