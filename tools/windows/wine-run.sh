#!/usr/bin/env bash
# Runs one Windows program under Wine in a Wine prefix of its own, made here and removed afterwards,
# so that runs sharing the machine never see each other's prefix, ports or processes.
# Usage: wine-run.sh [--dlls DIR] QT_FOR_WINDOWS PROGRAM.exe [ARGS...]   (also CTest's cross-compiling
# emulator); --dlls names one more folder of DLLs the program loads (SDL2's).
# The program finds Qt's DLLs and plugins, and the compiler's run-time DLLs, through WINEPATH and
# QT_PLUGIN_PATH; WINE_RUN_KEEP_DISPLAY=1 keeps DISPLAY for programs that need a real X display.
# A Qt Test program's results are printed once it has ended.
# VORELIN_WINE_COM_PORTS="4 ..." makes those COM ports of the prefix raw ptys (pty-ports.py), and hands
# the program the log of every byte it writes to them in VORELIN_COM_LOG, as a Windows path.
set -euo pipefail
dlls=
if [[ ${1:-} == --dlls ]]; then
    dlls=$(realpath "$2")
    shift 2
fi
qt=$(realpath "$1")
shift

here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

wine_prefix_make
if [[ -n ${VORELIN_WINE_COM_PORTS:-} ]]; then
    # shellcheck disable=SC2086 # a list of numbers
    com_ports_start "$wine_test_root/com-ports.log" $VORELIN_WINE_COM_PORTS
    export VORELIN_COM_LOG
    VORELIN_COM_LOG=$(wine_windows_path "$wine_test_root/com-ports.log")
fi
if [[ ${WINE_RUN_KEEP_DISPLAY:-0} != 1 ]]; then
    unset DISPLAY WAYLAND_DISPLAY
fi
export WINEPATH
WINEPATH="${dlls:+$(wine_windows_path "$dlls");}$(wine_windows_path "$qt/bin");$(wine_windows_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(wine_windows_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH
QT_PLUGIN_PATH=$(wine_windows_path "$qt/plugins")
# Qt for Windows does not take the platform from QT_QPA_PLATFORM under Wine; its -platform option works.
program=$1
shift
platform=()
if [[ -n ${QT_QPA_PLATFORM:-} ]]; then
    platform=(-platform "$QT_QPA_PLATFORM")
fi
# Qt Test writes what it has to say for a console to the debugger's output under Wine, where nobody
# sees it (passes, skips and failures alike): a Qt test program writes it to a file as well, shown here
# once it has ended.
results=()
if grep -qa 'Qt6Test.dll' "$program"; then
    results=(-o "$(wine_windows_path "$wine_test_root/results.txt"),txt")
fi
set +e
wine "$program" "${platform[@]}" "${results[@]}" "$@"
status=$?
set -e
if [[ ${#results[@]} -gt 0 && -f $wine_test_root/results.txt ]]; then
    cat "$wine_test_root/results.txt"
fi
exit "$status"
