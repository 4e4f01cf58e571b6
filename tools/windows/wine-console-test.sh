#!/usr/bin/env bash
# --help and --version of the packaged vorelin.exe under Wine, where a user meets them: typed in a
# console (cmd on a terminal: the window program writes into its starter's console), redirected to a
# file from cmd, and started with no console at all (a message box titled Vorelin). What --version
# prints is the version the program's resources, the uninstall entry and the package's name carry.
# Usage: wine-console-test.sh PACKAGE.zip
set -euo pipefail
zip=$(realpath "${1:?usage: wine-console-test.sh PACKAGE.zip}")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

fail() { echo "FAIL: $*"; exit 1; }

app=$(zip_unpack "$zip")
wine_prefix_make
# The display from the start: the prefix's desktop, made by the first program, serves the message box.
xvfb_start
exe=$(wine_windows_path "$app/vorelin.exe")

# A console as cmd in a terminal window has one: a pseudo-terminal (script), wide enough that its
# own wrapping at the edge never splits a line; what reaches the terminal, without its escapes.
in_console() {
    local runner="$wine_test_root/in-console.sh" typescript="$wine_test_root/typescript"
    printf '#!/bin/sh\nstty cols 400 rows 50\nexec wine cmd /c %q %s\n' "$exe" "$*" >"$runner"
    chmod +x "$runner"
    script -qfec "$runner" "$typescript" </dev/null >/dev/null 2>&1 || fail "cmd /c vorelin.exe $* failed in a console"
    sed -e '1d' -e '$d' "$typescript" | sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
}

version_text=$(in_console --version | sed '/^$/d')
name_version=$(basename "$zip" .zip)
name_version=${name_version#vorelin-}
name_version=${name_version%-windows-x64}
[[ $version_text == "vorelin $name_version" ]] ||
    fail "--version in a console printed '$version_text', the package is named for $name_version"
resources=$(python3 "$here/pe-resources.py" "$app/vorelin.exe")
for key in FileVersion ProductVersion; do
    grep -qxF "041104B0 $key=$name_version" <<<"$resources" || fail "vorelin.exe's $key is not $name_version: $resources"
done
# The four numbers: the release's three, then the commits, which a development build has more of than 0.
numbers=$(grep -o '^fixed FileVersion=[0-9.]*' <<<"$resources" | cut -d= -f2)
[[ $numbers == "${name_version%%+*}".* ]] || fail "vorelin.exe's file version $numbers is not that of $name_version"
if [[ $name_version == *+git* ]]; then
    commits=${name_version#*+git}
    [[ ${numbers##*.} == "${commits%%.*}" ]] || fail "the file version $numbers does not count the ${commits%%.*} commits"
fi

help_text=$(in_console --help)
for want in "使い方: vorelin [オプション]" "オプション:" "「通信開始」" \
    "「Vorelin 模擬ボード」も開きます。ポート番号 4 がこの模擬ボードにつながり、ほかの番号はいつもどおり本物のポートです。"; do
    grep -qF -- "$want" <<<"$help_text" || fail "--help in a console lacks '$want' on one line: $help_text"
done
! grep -qE 'Usage|Options' <<<"$help_text" || fail "--help in a console has English headings: $help_text"

# Redirected by cmd to a file: the same text, in UTF-8.
wine cmd /c "$exe --help > Z:${wine_test_root//\//\\}\\help.txt"
redirected=$(tr -d '\r' <"$wine_test_root/help.txt")
[[ $redirected == "$(sed '/^$/{1d}' <<<"$help_text" | sed '1{/^$/d}')" ]] ||
    fail "--help redirected to a file differs from the console's: $redirected"

# No console and no streams, as from Explorer: a message box, the only place the text is seen.
wine "$app/vorelin.exe" --help </dev/null >/dev/null 2>&1 &
window_wait '^Vorelin$' 60 >/dev/null || fail "--help with no console showed no message box"
echo "wine console: --version printed '$version_text' as the resources and the package name say;" \
    "--help in Japanese, each line whole, in a console, a file and a message box"
