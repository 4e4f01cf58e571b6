#!/usr/bin/env python3
"""Raw ptys standing in for COM ports under Wine: each COMn is a link $WINEPREFIX/dosdevices/comn to the
slave of a pty whose master this program holds. Every byte the panel writes is logged as
"COMn 0xhh", one per line; a line "COMn TEXT" on stdin is written to that port as the board's reply.
Usage: pty-ports.py DOSDEVICES_DIR LOG_FILE N [N ...]   (prints "ready" once the links exist)"""
import os
import select
import signal
import sys
import tty


def main() -> int:
    dosdevices, log_path, numbers = sys.argv[1], sys.argv[2], [int(n) for n in sys.argv[3:]]
    masters = {}
    slaves = []
    for number in numbers:
        master, slave = os.openpty()
        # Raw both ways: no echo, no line editing, no CR/LF translation - a serial line carries bytes.
        tty.setraw(slave)
        tty.setraw(master)
        # Holding the slave open keeps the master readable while the panel closes and reopens the port.
        slaves.append(slave)
        link = os.path.join(dosdevices, f"com{number}")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.ttyname(slave), link)
        masters[master] = number
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with open(log_path, "a", buffering=1) as log:
        for master, number in masters.items():
            log.write(f"COM{number} -> {os.ttyname(slaves[list(masters).index(master)])}\n")
        print("ready", flush=True)
        watched = list(masters) + [sys.stdin.fileno()]
        while True:
            readable, _, _ = select.select(watched, [], [])
            for fd in readable:
                if fd == sys.stdin.fileno():
                    line = sys.stdin.readline()
                    if not line:
                        watched.remove(fd)
                        continue
                    name, _, text = line.rstrip("\n").partition(" ")
                    for master, number in masters.items():
                        if name == f"COM{number}":
                            os.write(master, text.encode("ascii"))
                    continue
                for byte in os.read(fd, 4096):
                    log.write(f"COM{masters[fd]} 0x{byte:02x}\n")


if __name__ == "__main__":
    sys.exit(main())
