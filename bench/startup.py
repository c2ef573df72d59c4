#!/usr/bin/env python3
"""Process-level figures: the conversion run of mkkonv against the floor
program that makes the same system calls, timed in turn over many runs
(Linux natively, the Windows build under Wine); the peak memory of a run
with a 1 MB command line; the stripped sizes of both binaries."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# The two shapes of a 1 MB argument vector (bench/command_line_bench.cpp
# times the same shapes inside the process): a few arguments near the most
# Linux passes in one, and many short words. Neither needs quotes when
# joined into a command line.
LONG_ARGUMENTS = [("abcdefghijklmnopqrstuvwxyz0123456789.-_\\" * 3300)[:131000]] * 8
SHORT_WORDS = ["210.0000x297.00"] * 65000


def spawn_timer(timer, runs, out, a, b, env, cwd=None):
    """Runs spawn_timer and returns (median A, median B, peak A, peak B, ratio)."""
    text = subprocess.run([timer, str(runs), out, "--", *a, "--", *b], env=env, check=True,
                          capture_output=True, text=True, cwd=cwd).stdout
    medians = [float(m) for m in re.findall(r"median ([0-9.]+) us", text)]
    peaks = [int(m) for m in re.findall(r"peak ([0-9]+) KiB", text)]
    statuses = [int(m) for m in re.findall(r"last status ([0-9]+)", text)]
    if statuses != [0, 0]:
        sys.exit(f"startup.py: a timed program failed:\n{text}")
    return medians[0], medians[1], peaks[0], peaks[1], medians[0] / medians[1]


def stripped_size(strip, binary):
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "stripped")
        subprocess.run([strip, "-o", copy, binary], check=True)
        return os.path.getsize(copy)


def linux_figures(build, runs, prefix):
    timer = os.path.join(build, "bin", "spawn_timer")
    tool = os.path.join(build, "bin", "mkkonv")
    floor = os.path.join(build, "bin", "minimal_linux")
    like_tool = os.path.join(build, "bin", "minimal_linux_like_tool")
    os.makedirs(os.path.join(prefix, "drive_c", "dokwan"), exist_ok=True)
    env = dict(os.environ, WINEPREFIX=prefix)
    batch = os.path.join(prefix, "drive_c", "dokwan", "konv.bat")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "stdout")
        tool_us, floor_us, _, _, ratio = spawn_timer(
            timer, runs, out, [tool, "210.0000", "297.0000"], [floor, batch], env)
        print("Linux start-up, conversion run (median of %d, interleaved)" % runs)
        print("  mkkonv        %8.1f us" % tool_us)
        print("  minimal       %8.1f us" % floor_us)
        print("  ratio         %8.3f" % ratio)

        # Where the floor of this tool is: the floor program making the
        # tool's other system calls too and writing its pages of data, timed
        # against both. What the tool costs above it is its own code.
        like_us, floor_again_us, _, _, like_ratio = spawn_timer(
            timer, runs, out, [like_tool, batch], [floor, batch], env)
        tool_again_us, like_again_us, _, _, over_like = spawn_timer(
            timer, runs, out, [tool, "210.0000", "297.0000"], [like_tool, batch], env)
        print("Linux start-up, the floor program with the usual run's 15 system calls and 2 written pages")
        print("  against minimal %6.3f (%.1f us against %.1f us)" % (like_ratio, like_us, floor_again_us))
        print("  mkkonv against it %4.3f (%.1f us against %.1f us; target <= 1.03)"
              % (over_like, tool_again_us, like_again_us))

        # The tool's own cost per command-line byte: a run given 1 MB of
        # arguments against the floor program given the same arguments, so
        # that the kernel's copying of them falls on both. The tool makes
        # its usage run; the floor program takes argv[1] as its file, so it
        # runs in a folder of its own.
        for shape, arguments in (("8 arguments of 131,000 bytes", LONG_ARGUMENTS),
                                 ("65,000 words of 15 bytes", SHORT_WORDS)):
            with tempfile.TemporaryDirectory() as scratch:
                listed = os.path.join(scratch, "arguments")
                with open(listed, "wb") as file:
                    file.write(b"".join(a.encode() + b"\0" for a in arguments))
                line_us, floor_line_us, _, _, line_ratio = spawn_timer(
                    timer, runs // 4, out, [tool, "@@" + listed], [floor, "@@" + listed], env, cwd=scratch)
            size = sum(len(a) + 1 for a in arguments)
            print("Linux command line, %s (%d bytes, median of %d, interleaved)" % (shape, size, runs // 4))
            print("  mkkonv        %8.1f us" % line_us)
            print("  minimal       %8.1f us" % floor_line_us)
            print("  ratio         %8.3f" % line_ratio)
            print("  own cost      %8.2f ns per byte (target < 10)" % ((line_us - floor_line_us) * 1e3 / size))

        # About 1 MB of arguments: the usage run, since the count is not two.
        # The peak of a run started by posix_spawn counts the starting
        # process's memory up to the exec as well, so the conversion run
        # that gives the baseline is started by a timer that holds no
        # megabyte of arguments.
        words = ["210.0000"] * (1024 * 1024 // 9)
        big_us, _, big_peak, _, _ = spawn_timer(timer, 20, out, [tool, *words], [floor, batch], env)
        small_us, _, small_peak, _, _ = spawn_timer(
            timer, 20, out, [tool, "210.0000", "297.0000"], [floor, batch], env)
        print("Linux peak memory, 1 MB command line (%d arguments)" % len(words))
        print("  conversion run  %6d KiB, %8.1f us" % (small_peak, small_us))
        print("  1 MB line       %6d KiB, %8.1f us" % (big_peak, big_us))
        print("  above baseline  %6d KiB (target < 4096)" % (big_peak - small_peak))
    size = stripped_size("strip", tool)
    linked = subprocess.run(["file", "-b", tool], capture_output=True, text=True).stdout
    kind = "static" if "statically linked" in linked else "dynamic"
    print("Linux stripped size: %d bytes = %.1f KiB, %s (target <= 32 KiB)" % (size, size / 1024, kind))


def wine_figures(build, linux_build, runs):
    tool = os.path.join(build, "bin", "mkkonv.exe")
    floor = os.path.join(build, "bin", "minimal_win32.exe")
    timer = os.path.join(linux_build, "bin", "spawn_timer")
    prefix = os.path.join(build, "wineprefix")
    subprocess.run(["bash", os.path.join(ROOT, "cmake", "wine_prefix.sh"), prefix], check=True)
    os.makedirs(os.path.join(prefix, "drive_c", "dokwan"), exist_ok=True)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    wine = shutil.which("wine")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "stdout")
        tool_us, floor_us, _, _, ratio = spawn_timer(
            timer, runs, out, [wine, tool, "210.0000", "297.0000"], [wine, floor], env)
    print("Wine start-up, conversion run (median of %d, interleaved, persistent wineserver)" % runs)
    print("  mkkonv.exe    %8.1f us" % tool_us)
    print("  minimal.exe   %8.1f us" % floor_us)
    print("  ratio         %8.3f (target <= 1.05)" % ratio)
    size = stripped_size("i686-w64-mingw32-strip", tool)
    print("Windows stripped size: %d bytes = %.1f KiB (target <= 16 KiB)" % (size, size / 1024))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=400, help="Linux runs of each program")
    parser.add_argument("--wine-runs", type=int, default=100, help="Wine runs of each program")
    # On tmpfs the batch file costs both programs the same few microseconds;
    # on a disk file system its truncation and rewrite cost milliseconds that
    # vary from run to run and would hide the start-up.
    default_prefix = ("/dev/shm/mkkonv-bench-%d" % os.getuid() if os.path.isdir("/dev/shm")
                      else os.path.join(ROOT, "build", "linux-bench", "bench-prefix"))
    parser.add_argument("--prefix", default=default_prefix,
                        help="WINEPREFIX of the Linux runs, whose drive_c/dokwan gets konv.bat")
    parser.add_argument("--no-wine", action="store_true", help="leave out the Windows build")
    parser.add_argument("--linux-build", default=os.path.join(ROOT, "build", "linux-bench"),
                        help="the Linux build tree with the benchmarks (MKKONV_BENCH on)")
    parser.add_argument("--win32-build", default=os.path.join(ROOT, "build", "win32-bench"),
                        help="the Windows build tree with the benchmarks (MKKONV_BENCH on)")
    args = parser.parse_args()
    linux_build, win32_build = os.path.abspath(args.linux_build), os.path.abspath(args.win32_build)
    linux_figures(linux_build, args.runs, args.prefix)
    if not args.no_wine:
        wine_figures(win32_build, linux_build, args.wine_runs)


if __name__ == "__main__":
    main()
