"""konv.bat held open by another process while the tool runs.

A helper process of ours opens the existing c:\\dokwan\\konv.bat and keeps
it until told to let go: hold_file.exe under Wine for the Windows build,
hold_file.py with the Linux build's lock rule for the Linux build. The
tool's open must fail with code 5, "Access denied", reported after both
report lines from the open's check in the batch writer, exit status 217,
and konv.bat must keep its old content, size and time.

Usage: sharing_test.py --target linux|win32 --binary ... [--launcher ...]
       --holder hold_file.exe|hold_file.py
"""

import contextlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients  # noqa: E402
from clients import (START_UP, SUFFIX, Tally, expect_functions,  # noqa: E402
                     failure_report, report_lines)
from harness import UNCHANGED, Case, windows_path  # noqa: E402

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
            env = clients.wine_env(self.runner.prefix)
        else:
            argv = [sys.executable, self.holder, os.path.join(drive_c, "dokwan", "konv.bat"),
                    self.access, self.share, ready, release]
            env = None
        log_path = os.path.join(scratch, "holder.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen(argv, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log)
        try:
            if not clients.wait_for_file(ready, process):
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


def main():
    options, runner = clients.options_and_runner()
    if not options.holder:
        print("sharing_test.py needs --holder")
        sys.exit(2)
    expected = (report_lines("210", "297", 595, 842)
                + failure_report(b"Access denied", frames=2))
    tally = Tally()
    for name, access, share in HOLDS:
        case = Case(name, args=["210" + SUFFIX, "297" + SUFFIX], before=OLD,
                    stdout=expected, status=217, konv=UNCHANGED,
                    then=expect_functions("WriteBatchFile", "WriteBatchFile",
                                          "RunConversion", START_UP))
        holder = Holder(runner, options.holder, access, share)
        problems = clients.run_case_with(runner, case, around=holder.around)
        if holder.status != 0:
            problems.append(f"the helper ended with status {holder.status}: {holder.output!r}")
        tally.record(name, problems)
    tally.finish()


if __name__ == "__main__":
    main()
