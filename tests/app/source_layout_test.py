"""Every C and C++ source of src/, tests/ and bench/ is laid out as the
.clang-format at the top of the tree says, so that a change shows only what
it changes.

Run by CTest with MKKONV_SOURCE_DIR and MKKONV_CLANG_FORMAT in the
environment."""

import os
import subprocess

SOURCE = os.environ["MKKONV_SOURCE_DIR"]
CLANG_FORMAT = os.environ["MKKONV_CLANG_FORMAT"]


def sources():
    for top in ("src", "tests", "bench"):
        for folder, _, names in os.walk(os.path.join(SOURCE, top)):
            for name in sorted(names):
                if name.endswith((".h", ".c", ".cpp")):
                    yield os.path.join(folder, name)


def test_every_source_is_laid_out_as_the_style_file_says():
    files = list(sources())
    assert files
    run = subprocess.run([CLANG_FORMAT, "--dry-run", "--Werror", *files],
                         cwd=SOURCE, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr[-4000:]
