#!/usr/bin/env python3
"""Prints what a Windows program carries for Explorer and the loader: the four numbers of its version
block as "fixed FileVersion=A.B.C.D ProductVersion=A.B.C.D", each string of the block as
"LANGCODEPAGE KEY=VALUE", and "manifest" followed by its application manifest, if it has one.
Usage: pe-resources.py PROGRAM.exe"""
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
                found.append((kind, name, language, data[rva - delta:rva - delta + size]))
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
            yield child
            start = (child[5] + 3) & ~3

    _, _, _, _, first, end = node(0)
    for key, _, _, _, inner, inner_end in children(first, end):
        if key != "StringFileInfo":
            continue
        for table, _, _, _, strings, table_end in children(inner, inner_end):
            for name, value, length, _, _, _ in children(strings, table_end):
                text = block[value:value + 2 * length].decode("utf-16-le").rstrip("\0")
                yield table, name, text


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


def main():
    data = open(sys.argv[1], "rb").read()
    for kind, _, _, content in resources(data):
        if kind == RT_VERSION:
            numbers = fixed_versions(content)
            if numbers:
                print(f"fixed FileVersion={numbers[0]} ProductVersion={numbers[1]}")
            for table, name, text in version_strings(content):
                print(f"{table} {name}={text}")
    for kind, _, _, content in resources(data):
        if kind == RT_MANIFEST:
            print("manifest")
            print(content.decode("utf-8", "replace"))


if __name__ == "__main__":
    main()
