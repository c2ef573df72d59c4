"""The batch file's write failing for real rather than through the hooks,
on both builds: c:\\dokwan on a full file system and on a read-only one (a
small tmpfs mounted over it, when running as root), and a file-size limit
that lets only part of the line through. A case that cannot be made here is
skipped with its reason."""

import contextlib
import os
import resource
import subprocess

import pytest

from expected import batch_line_mm, conversion_output_mm, ends_in_report
from tool import TO_PIPE

ARGS = ["210.0000", "297.0000"]
LINE = batch_line_mm(210, 297)
LINES = conversion_output_mm(210, 297)


def tmpfs_over_dokwan(options, fill=False):
    """An `around` for runner.run: a small tmpfs mounted over c:\\dokwan for
    the run, filled to its last byte when asked."""
    @contextlib.contextmanager
    def around(drive_c, scratch):
        dokwan = os.path.join(drive_c, "dokwan")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", dokwan],
                                 capture_output=True)
        if mounted.returncode != 0:
            pytest.skip("mount refused: " + mounted.stderr.decode(errors="replace").strip())
        try:
            if fill:
                # Every byte the file system has; creating a file still works.
                with open(os.path.join(dokwan, "filler"), "wb", buffering=0) as filler:
                    with contextlib.suppress(OSError):
                        while True:
                            filler.write(b"\0" * 4096)
            yield
        finally:
            subprocess.run(["umount", dokwan])
    return around


needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="mounting a tmpfs needs root")


@needs_root
def test_full_file_system(runner):
    # Wine's WriteFile fails as the Linux layer's does: "Disk Full", and
    # konv.bat left empty by the open's truncation.
    r = runner.run(args=ARGS, around=tmpfs_over_dokwan("size=256k", fill=True))
    assert (r.status, r.konv, r.stderr) == (217, b"", b"")
    assert ends_in_report(LINES, b"Disk Full")(r.stdout), r.stdout


@needs_root
def test_read_only_file_system(runner, target):
    # A write-protected medium: Windows and the Linux layer answer
    # ERROR_WRITE_PROTECT (19, run-time error 150); Wine answers a read-only
    # mount with ERROR_ACCESS_DENIED. Each build is held to its platform.
    message = {"linux": b"Unknown Run-Time error : 150", "win32": b"Access denied"}[target]
    r = runner.run(args=ARGS, around=tmpfs_over_dokwan("size=64k,ro"))
    assert (r.status, r.stderr) == (217, b"")
    assert ends_in_report(LINES, message)(r.stdout), r.stdout


@pytest.mark.only_on("linux", reason="the limit reaches Wine's own processes (its server), which "
                     "end by SIGXFSZ instead of seeing the write fail")
def test_file_size_limit(runner):
    # The limit lets the first 100 bytes in; the write of the rest fails.
    # Standard output goes to a pipe, which no size limit applies to.
    limit = 100
    r = runner.run(args=ARGS, output=TO_PIPE,
                   preexec=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
    assert (r.status, r.konv, r.stderr) == (217, LINE[:limit], b"")
    assert ends_in_report(LINES, b"Disk Full")(r.stdout), r.stdout
