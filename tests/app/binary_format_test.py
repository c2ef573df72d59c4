#!/usr/bin/env python3
"""The shape of the built binary: a 32-bit x86 program at a fixed base that
keeps its symbol table, and on Windows a console program whose only
imported DLL is KERNEL32.dll."""

import argparse
import re
import struct
import subprocess
import sys


def check_pe(path, problems):
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        problems.append("no PE signature")
        return
    machine, _, stamp = struct.unpack_from("<HHI", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    image_base = struct.unpack_from("<I", data, optional + 28)[0]
    subsystem, dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
    if machine != 0x14C or magic != 0x10B:
        problems.append(f"not PE32 for i386 (machine {machine:#x}, magic {magic:#x})")
    if image_base != 0x400000:
        problems.append(f"image base {image_base:#x}")
    if dll_characteristics & 0x40:
        problems.append("dynamic base is set")
    if subsystem != 3:
        problems.append(f"subsystem {subsystem}, not the console")
    if stamp != 0:
        problems.append(f"time stamp {stamp:#x}: two builds would differ")
    dump = subprocess.run(["i686-w64-mingw32-objdump", "-p", path], capture_output=True,
                          text=True, check=True).stdout
    dlls = re.findall(r"DLL Name: (\S+)", dump)
    if dlls != ["KERNEL32.dll"]:
        problems.append(f"imported DLLs {dlls}")
    symbols = subprocess.run(["i686-w64-mingw32-nm", "-C", path], capture_output=True,
                             text=True).stdout
    for name in ("RunConversion()", "RoundToInteger(long double)", "ProcessEntry"):
        if name not in symbols:
            problems.append(f"symbol table lacks {name}")


def check_elf(path, problems):
    with open(path, "rb") as f:
        header = f.read(52)
    if header[:4] != b"\x7fELF" or header[4] != 1:
        problems.append("not a 32-bit ELF file")
        return
    elf_type, machine = struct.unpack_from("<HH", header, 16)
    if machine != 3:
        problems.append(f"machine {machine}, not i386")
    if elf_type != 2:
        problems.append("not a fixed-address executable (position independent?)")
    symbols = subprocess.run(["nm", "-C", path], capture_output=True, text=True).stdout
    for name in ("RunConversion()", "RoundToInteger(long double)", "ProcessEntry"):
        if name not in symbols:
            problems.append(f"symbol table lacks {name}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", choices=("linux", "win32"), required=True)
    parser.add_argument("--binary", required=True)
    options = parser.parse_args()
    problems = []
    (check_pe if options.target == "win32" else check_elf)(options.binary, problems)
    for problem in problems:
        print(f"{options.binary}: {problem}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
