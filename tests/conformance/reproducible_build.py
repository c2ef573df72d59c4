"""Two builds of one source tree in two different folders must give the
same binary, byte for byte, and no build path may show in it.

    reproducible_build.py SOURCE-DIR TOOLCHAIN-FILE BINARY-NAME [TARGET]

copies SOURCE-DIR (without build/ and .git/) to two temporary folders whose
paths differ in name and length, configures and builds TARGET (default
mkkonv) in each with TOOLCHAIN-FILE, compares bin/BINARY-NAME of both and
looks for the temporary folders' paths in its strings. On a difference it
names the sections that differ."""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = shutil.ignore_patterns("build", ".git", "__pycache__")


def build(source, tree, toolchain, target, log):
    copy = os.path.join(tree, "src-tree")
    shutil.copytree(source, copy, ignore=SKIP)
    binary_dir = os.path.join(tree, "build-tree")
    for step in (["cmake", "-S", copy, "-B", binary_dir,
                  "-DCMAKE_TOOLCHAIN_FILE=" + toolchain, "-DCMAKE_BUILD_TYPE=Release"],
                 ["cmake", "--build", binary_dir, "--target", target, "-j8"]):
        if subprocess.run(step, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
            raise SystemExit(f"FAIL: {' '.join(step)} (log: {log.name})")
    return binary_dir


def differing_sections(first, second):
    """Names of the sections whose contents differ, by objdump -s."""
    def sections(path):
        dump = subprocess.run(["objdump", "-s", path], capture_output=True,
                              text=True).stdout
        parts, name = {}, None
        for line in dump.splitlines():
            if line.startswith("Contents of section "):
                name = line[len("Contents of section "):].rstrip(":")
                parts[name] = []
            elif name and line.startswith(" "):
                parts[name].append(line)
        return parts
    a, b = sections(first), sections(second)
    return sorted(n for n in set(a) | set(b) if a.get(n) != b.get(n))


def main():
    source, toolchain, name = sys.argv[1:4]
    target = sys.argv[4] if len(sys.argv) > 4 else "mkkonv"
    source = os.path.abspath(source)
    failures = []
    with tempfile.TemporaryDirectory(prefix="mkkonv-reproducible-") as scratch:
        trees = [os.path.join(scratch, "one"), os.path.join(scratch, "second-build-folder")]
        binaries = []
        with open(os.path.join(scratch, "build.log"), "w") as log:
            for tree in trees:
                binaries.append(os.path.join(build(source, tree, toolchain, target, log),
                                             "bin", name))
        with open(binaries[0], "rb") as f:
            first = f.read()
        with open(binaries[1], "rb") as f:
            second = f.read()
        if first != second:
            offsets = [i for i, (x, y) in enumerate(zip(first, second)) if x != y]
            failures.append(
                f"the binaries differ: sizes {len(first)} and {len(second)}, "
                f"{len(offsets)} differing bytes from offset {offsets[:1]}, in sections "
                f"{differing_sections(*binaries)}")
        for binary in binaries:
            text = subprocess.run(["strings", "-a", binary], capture_output=True,
                                  text=True, errors="replace").stdout
            leaks = sorted({line for line in text.splitlines()
                            if "mkkonv-reproducible-" in line or source in line})
            if leaks:
                failures.append(f"build paths in {binary}: {leaks[:10]}")
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print(f"ok: {name} identical ({len(first)} bytes) from two folders, no build paths")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
