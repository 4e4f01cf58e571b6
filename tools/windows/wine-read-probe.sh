#!/usr/bin/env bash
# Shows why a Windows program using QSerialPort hears nothing under Wine 8.0: builds
# comm-event-probe.c with mingw-w64, runs it in a Wine prefix of its own on a pty mapped as COM4, and
# writes "hello" on the pty master 1.5 s after the probe starts. Prints what Wine reported.
# Seen here (Wine 8.0, Debian 12): WaitCommEvent returns TRUE at once instead of pending, and nothing
# ever arrives on the completion port, so QSerialPort (which waits on that port) never starts a read;
# the plain ReadFile through the same port gets the bytes. On a pty the wait also ends at once with
# mask 0, because Wine's wait gives up when TIOCMGET fails (a pty has no modem lines).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

x86_64-w64-mingw32-gcc-posix -O1 -Wall -o "$wine_test_root/probe.exe" "$here/comm-event-probe.c"
wine_prefix_make
rm -f "$WINEPREFIX"/dosdevices/com*
com_ports_start "$wine_test_root/ports.log" 4

# Wine's own messages (and the server's object dump when the prefix is ended) stay out of the figures.
wine "$wine_test_root/probe.exe" 2>"$wine_test_root/wine.log" &
probe=$!
sleep 1.5
echo "COM4 hello" >&4
wait "$probe"
