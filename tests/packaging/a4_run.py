"""The A4 run, 210 by 297 millimetres, and what it must give: the two
report lines, exit status 0 and the 198 bytes of konv.bat."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "blackbox"))

import expected  # noqa: E402  (the black-box suites' builder of expectations)

ARGS = ["210.0000", "297.0000"]
STDOUT = expected.conversion_output_mm(210, 297)
BATCH_LINE = expected.batch_line_mm(210, 297)
assert len(BATCH_LINE) == 198


def run_linux(binary, prefix):
    """Runs the Linux tool with drive C in `prefix`; returns standard
    output, standard error, exit status and konv.bat (None if missing)."""
    environment = {"PATH": "/usr/bin:/bin", "WINEPREFIX": str(prefix)}
    result = subprocess.run([str(binary), *ARGS], capture_output=True,
                            env=environment, timeout=60)
    batch = prefix / "drive_c/dokwan/konv.bat"
    content = batch.read_bytes() if batch.exists() else None
    return result.stdout, result.stderr, result.returncode, content


def check(stdout, stderr, status, batch):
    assert (stdout, stderr, status) == (STDOUT, b"", 0)
    assert batch == BATCH_LINE
