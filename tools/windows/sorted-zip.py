#!/usr/bin/env python3
"""Writes FOLDER (and everything in it) into ZIP in name order, every entry dated SECONDS (since 1970,
UTC) and with no owner, access or change times: the same folder gives the same bytes on any machine,
whatever order its file system lists it in.
Usage: sorted-zip.py FOLDER ZIP SECONDS"""
import os
import sys
import time
import zipfile


def main():
    folder, out, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    date = time.gmtime(max(seconds, 315532800))[:6]  # a zip cannot date anything before 1980
    parent = os.path.dirname(os.path.abspath(folder))
    paths = []
    for root, dirs, files in os.walk(folder):
        paths += [os.path.join(root, name) + "/" for name in dirs]
        paths += [os.path.join(root, name) for name in files]
    paths.append(os.path.abspath(folder) + "/")
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for path in sorted(os.path.relpath(p, parent) + ("/" if p.endswith("/") else "") for p in paths):
            entry = zipfile.ZipInfo(path, date)
            entry.create_system = 3  # Unix, so that the modes below are read
            if path.endswith("/"):
                entry.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(entry, b"")
            else:
                entry.external_attr = 0o100644 << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                with open(os.path.join(parent, path), "rb") as source:
                    archive.writestr(entry, source.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
