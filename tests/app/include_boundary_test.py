"""A header of the POSIX layer (src/platform/posix/) or of the Linux C
library replacement (src/platform/linux_freestanding/) is included only by
that layer, its tests (tests/platform/), the benchmarks (whose floor
programs take the call numbers and the data's sizes from them) and, for the
POSIX layer, the fuzz target of its join (tests/fuzz/): everything above
reaches the platform through platform/kernel32.h alone, which also exists
on Windows.

Run by CTest with MKKONV_SOURCE_DIR in the environment."""

import os
import re

import pytest

SOURCE = os.environ["MKKONV_SOURCE_DIR"]
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

# Folder of the layer -> the folders allowed to include its headers.
LAYERS = {
    # The benchmarks time the layer's own join of the arguments, and a fuzz
    # target holds that join against the splitter.
    "platform/posix": ["src/platform/posix", "tests/platform", "bench", "tests/fuzz"],
    # The heap's test compiles the heap with its state in reach; the floor
    # programs make their system calls as the layer does.
    "platform/linux_freestanding": ["src/platform/linux_freestanding", "tests/platform", "bench"],
}


def sources():
    for top in ("src", "tests", "bench"):
        for folder, _, names in os.walk(os.path.join(SOURCE, top)):
            for name in names:
                if name.endswith((".h", ".c", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), SOURCE)


def includes(path):
    with open(os.path.join(SOURCE, path), "rb") as f:
        return [m.group(1).decode() for m in INCLUDE.finditer(f.read())]


@pytest.mark.parametrize("layer", sorted(LAYERS))
def test_layer_headers_stay_inside(layer):
    allowed = LAYERS[layer]
    offenders = [f"{path}: {header}" for path in sources()
                 if not any(path.startswith(a + "/") for a in allowed)
                 for header in includes(path) if header.startswith(layer + "/")]
    assert offenders == []


def test_the_check_sees_the_includes():
    # The tests of the layer do include its headers: the scan finds them.
    assert any(h.startswith("platform/posix/") for p in sources()
               if p.startswith("tests/platform/") for h in includes(p))
