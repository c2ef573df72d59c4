"""konv.bat held open by another process while the tool runs.

A helper process of ours opens the existing c:\\dokwan\\konv.bat and keeps
it until told to let go: hold_file.exe under Wine for the Windows build,
hold_file.py with the Linux build's lock rule for the Linux build. The
tool's open must fail with code 5, "Access denied", reported after both
report lines from the open's check in the batch writer, exit status 217,
and konv.bat must keep its old content, size and time. A device at
konv.bat is another matter: a lock that another process holds on
/dev/null does not keep the run out.
"""

import contextlib
import os
import subprocess
import sys

import pytest

from expected import START_UP, conversion_output, expect_functions, report
from tool import DEVICE, UNCHANGED, Case, assert_case, wait_for_file, windows_path, wine_env

OLD = b"old content, longer than a line\r\nand a second one\r\n"

# (name, access, share): how the helper holds the file.
HOLDS = [
    ("held for reading, no sharing", "r", "0"),
    ("held for reading, read sharing", "r", "r"),
    ("held for writing, all sharing", "rw", "rwd"),
]


class Holder:
    """Starts the helper on konv.bat just before the tool runs and
    releases it once the tool has ended."""

    def __init__(self, runner, holder, access, share):
        self.runner, self.holder = runner, os.path.abspath(holder)
        self.access, self.share = access, share
        self.status = None
        self.output = b""

    @contextlib.contextmanager
    def around(self, drive_c, scratch):
        ready, release = os.path.join(scratch, "held"), os.path.join(scratch, "release")
        if self.runner.target == "win32":
            argv = ["wine", self.holder, "c:\\dokwan\\konv.bat", self.access, self.share,
                    windows_path(ready), windows_path(release)]
            env = wine_env(self.runner.prefix)
        else:
            argv = [sys.executable, self.holder, os.path.join(drive_c, "dokwan", "konv.bat"),
                    self.access, self.share, ready, release]
            env = None
        log_path = os.path.join(scratch, "holder.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen(argv, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log)
        try:
            if not wait_for_file(ready, process):
                process.kill()
                process.wait()
                with open(log_path, "rb") as f:
                    raise RuntimeError(f"the helper did not take hold of konv.bat: {f.read()!r}")
            yield
        finally:
            with open(release, "wb"):
                pass
            try:
                self.status = process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                self.status = process.wait()
            with open(log_path, "rb") as f:
                self.output = f.read()


@pytest.mark.parametrize("access, share", [(a, s) for _, a, s in HOLDS],
                         ids=[name for name, _, _ in HOLDS])
def test_held_konv_bat_is_access_denied(runner, holder, access, share):
    case = Case("held", args=["210.0000", "297.0000"], before=OLD,
                stdout=conversion_output(b"210", b"297", 595, 842) + report(b"Access denied", 2),
                status=217, konv=UNCHANGED,
                then=expect_functions("WriteBatchFile", "WriteBatchFile", "RunConversion", START_UP))
    hold = Holder(runner, holder, access, share)
    assert_case(runner, case, around=hold.around)
    assert hold.status == 0, f"the helper ended with status {hold.status}: {hold.output!r}"


# A device is not locked, so a lock that another process holds on it
# keeps no run out (nor would a run keep others out of it).
HOLD_FILE_PY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hold_file.py")


@contextlib.contextmanager
def held_null_device_at_konv_bat(drive_c, scratch):
    """An `around` for runner.run: konv.bat a link to /dev/null, on which
    hold_file.py holds a shared lock all through the run (shared, so that
    it goes with any other process's shared lock there)."""
    os.symlink("/dev/null", os.path.join(drive_c, "dokwan", "konv.bat"))
    ready, release = os.path.join(scratch, "held"), os.path.join(scratch, "release")
    process = subprocess.Popen([sys.executable, HOLD_FILE_PY, "/dev/null", "r", "r", ready, release],
                               stdin=subprocess.DEVNULL)
    try:
        assert wait_for_file(ready, process), "hold_file.py did not take hold of /dev/null"
        yield
    finally:
        with open(release, "wb"):
            pass
        assert process.wait(timeout=30) == 0


def test_a_device_that_another_process_locks_is_written(runner):
    case = Case("held device", args=["210.0000", "297.0000"], konv=DEVICE,
                stdout=conversion_output(b"210", b"297", 595, 842))
    assert_case(runner, case, around=held_null_device_at_konv_bat)
