#!/usr/bin/env python3
"""Prints what a Windows program carries for Explorer and the loader: the four numbers of its version
block as "fixed FileVersion=A.B.C.D ProductVersion=A.B.C.D", each string of the block as
"LANGCODEPAGE KEY=VALUE", and "manifest" followed by its application manifest, if it has one.
With --set KEY VALUE it writes VALUE over the block's string KEY in place instead (makensis has it
do so to its uninstaller, which otherwise carries the installer's description); VALUE may not be
longer than what it replaces, since the block keeps its size. --set-nsis does the same to an NSIS
program and drops its self-check, which covers the bytes changed: for the uninstaller, written on
the spot by an installer that has passed its own check.
Usage: pe-resources.py PROGRAM.exe | pe-resources.py --set[-nsis] KEY VALUE PROGRAM.exe"""
import struct
import sys

RT_VERSION, RT_MANIFEST = 16, 24


def resources(data):
    """(type, name, language, bytes) of every resource in the PE image."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    for i in range(sections):
        _, virtual_size, rva, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if rva <= rsrc_rva < rva + virtual_size:
            base = raw + rsrc_rva - rva
            delta = rva - raw
            break
    else:
        return []

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for n in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * n)
            yield ident, target

    found = []
    for kind, level1 in entries(0):
        for name, level2 in entries(level1 & 0x7FFFFFFF):
            for language, leaf in entries(level2 & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found.append((kind, name, language, data[rva - delta:rva - delta + size], rva - delta))
    return found


def version_strings(block):
    """The StringFileInfo strings of a VS_VERSIONINFO block."""
    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", block, offset)
        end = offset + length
        key_end = offset + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[offset + 6:key_end].decode("utf-16-le")
        value = (key_end + 2 + 3) & ~3
        children = value + (value_length * 2 if kind == 1 else value_length)
        return key, value, value_length, kind, (children + 3) & ~3, end

    def children(start, end):
        while start < end:
            child = node(start)
            yield child + (start,)
            start = (child[5] + 3) & ~3

    _, _, _, _, first, end = node(0)
    for key, _, _, _, inner, inner_end, _ in children(first, end):
        if key != "StringFileInfo":
            continue
        for table, _, _, _, strings, table_end, _ in children(inner, inner_end):
            for name, value, length, _, _, _, start in children(strings, table_end):
                text = block[value:value + 2 * length].decode("utf-16-le").rstrip("\0")
                yield table, name, text, start, value, length


def fixed_versions(block):
    """FileVersion and ProductVersion of the VS_FIXEDFILEINFO that follows the block's key."""
    key_end = 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    value = (key_end + 2 + 3) & ~3
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", block, value)
    if signature != 0xFEEF04BD:
        return None
    four = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return four(file_ms, file_ls), four(product_ms, product_ls)


def fixed_versions(block):
    """FileVersion and ProductVersion of the VS_FIXEDFILEINFO that follows the block's key."""
    key_end = 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    value = (key_end + 2 + 3) & ~3
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", block, value)
    if signature != 0xFEEF04BD:
        return None
    four = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return four(file_ms, file_ls), four(product_ms, product_ls)


def set_string(path, key, text):
    """Writes `text` over every version string named `key`, padded with NULs to the old length."""
    data = bytearray(open(path, "rb").read())
    changed = 0
    for kind, _, _, content, offset in resources(bytes(data)):
        if kind != RT_VERSION:
            continue
        for _, name, _, start, value, length in list(version_strings(content)):
            if name != key:
                continue
            encoded = (text + "\0").encode("utf-16-le")
            if len(encoded) > 2 * length:
                raise SystemExit(f"{key}: '{text}' is longer than the {length - 1} characters it would replace")
            data[offset + value:offset + value + 2 * length] = encoded.ljust(2 * length, b"\0")
            struct.pack_into("<H", data, offset + start + 2, len(text) + 1)
            changed += 1
    if not changed:
        raise SystemExit(f"{path} has no version string {key}")
    open(path, "wb").write(data)


def drop_nsis_check(path):
    """Sets FH_FLAGS_NO_CRC in the NSIS first header, which sits on a 512-byte boundary after the stub."""
    data = bytearray(open(path, "rb").read())
    at = data.find(b"\xef\xbe\xad\xdeNullsoftInst")
    while at != -1 and (at - 4) % 512:
        at = data.find(b"\xef\xbe\xad\xdeNullsoftInst", at + 1)
    if at == -1:
        raise SystemExit(f"{path} is not an NSIS program")
    flags = struct.unpack_from("<I", data, at - 4)[0]
    struct.pack_into("<I", data, at - 4, flags | 4)
    open(path, "wb").write(data)


def main():
    if sys.argv[1] in ("--set", "--set-nsis"):
        set_string(sys.argv[4], sys.argv[2], sys.argv[3])
        if sys.argv[1] == "--set-nsis":
            drop_nsis_check(sys.argv[4])
        return
    data = open(sys.argv[1], "rb").read()
    for kind, _, _, content, _ in resources(data):
        if kind == RT_VERSION:
            numbers = fixed_versions(content)
            if numbers:
                print(f"fixed FileVersion={numbers[0]} ProductVersion={numbers[1]}")
            for table, name, text, _, _, _ in version_strings(content):
                print(f"{table} {name}={text}")
    for kind, _, _, content, _ in resources(data):
        if kind == RT_MANIFEST:
            print("manifest")
            print(content.decode("utf-8", "replace"))


if __name__ == "__main__":
    main()
