"""The batch file's write failing for real rather than through the hooks,
on both builds: c:\\dokwan on a full file system and on a read-only one (a
small tmpfs mounted over it, when running as root), konv.bat on a device
that refuses every write, and a file-size limit that lets only part of the
line through; and a limit on the address space that leaves no room for the
joined command line. A case that cannot be made here is skipped with its
reason."""

import contextlib
import os
import resource
import struct
import subprocess

import pytest

from expected import (BATCH_FAILURE_FRAMES, BATCH_WRITE_FAILURE_AT, at, batch_line,
                      batch_line_mm, conversion_output, conversion_output_mm, ends_in_report,
                      function_name, report, run_error_pattern)
from tool import DEVICE, TO_PIPE, Case, assert_case, symbolize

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


@contextlib.contextmanager
def full_device_at_konv_bat(drive_c, scratch):
    """An `around` for runner.run: konv.bat a link to /dev/full, a device
    that refuses every write as a full disk would."""
    os.symlink("/dev/full", os.path.join(drive_c, "dokwan", "konv.bat"))
    yield


def test_a_device_that_refuses_every_write(runner):
    # A device has a flush hook, so the line goes out at the end of the
    # write statement, not at the close: the report names the check after
    # that statement.
    case = Case("konv.bat on /dev/full", args=ARGS, konv=DEVICE, status=217,
                stdout=report(b"Disk Full", BATCH_FAILURE_FRAMES, before=LINES),
                then=at(BATCH_WRITE_FAILURE_AT))
    assert_case(runner, case, around=full_device_at_konv_bat)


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


def _loads_libraries(binary):
    """Whether the ELF program names an interpreter (PT_INTERP): a build
    with the C library (the sanitizers' above all), whose loader and
    libraries take address space of their own before the tool runs."""
    with open(binary, "rb") as f:
        elf = f.read()
    phoff, = struct.unpack_from("<I", elf, 28)
    phentsize, phnum = struct.unpack_from("<HH", elf, 42)
    return any(struct.unpack_from("<I", elf, phoff + i * phentsize)[0] == 3 for i in range(phnum))


@pytest.mark.only_on("linux", reason="Wine's own processes need far more address space than "
                     "the tool, so a limit ends them first")
def test_address_space_limit(runner):
    # A width and a height of leading zeros as long as one argument may be,
    # which the tool reads as 0 from their first 250, and a limit on the
    # address space raised step by step from where exec itself fails: the
    # joined line and the arguments' texts are the large blocks a run then
    # needs. Wherever the limit falls, a run that starts ends in the
    # start-up's report of running out of memory, among them where the line
    # is split, or converts: a line that could not be joined is never taken
    # for a line without arguments and its usage run.
    if _loads_libraries(runner.binary):
        pytest.skip("a build with the C library needs more address space for its loader "
                    "than such a limit leaves")
    args = ["0" * 131_000 + "210.0000", "0" * 131_000 + "297.0000"]
    origins = []
    for limit in range(1 << 20, 8 << 20, 64 << 10):
        r = runner.run(args=args, output=TO_PIPE,
                       preexec=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        if r.status < 0:
            continue  # exec itself had too little room
        if r.status == 0:
            assert (r.stdout, r.konv, r.stderr) == (
                conversion_output(b"0" * 250, b"0" * 250, 0, 0), batch_line(0, 0), b""), limit
            break
        m = run_error_pattern(203).match(r.stdout)
        assert (r.status, r.stderr, bool(m)) == (203, b"", True), (limit, r.status, r.stdout[:200])
        origins.append(function_name(symbolize(runner.binary, int(m.group(1), 16))))
    else:
        pytest.fail("no limit below 8 MiB let the run convert")
    assert "SplitCommandLine" in origins, origins
