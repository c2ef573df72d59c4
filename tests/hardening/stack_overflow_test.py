"""A stack overflow behind the tool's own start-up (fault_driver recurse):
the run must end with the failure report of run-time error 202 and status
217 on both builds, never hang or die silently. The frame lines walk the
overflowed stack from the fault outward: at most 257 to a file, 9 to a
terminal (Linux)."""

import os
import pty
import re
import subprocess
import sys
import tempfile
import tty

import tool_run
from tool_run import Checks

FRAME = rb"  0x[0-9A-F]{8}\r\n"


def report(frames):
    return re.compile(rb"An unhandled exception occurred at 0x([0-9A-F]{8}) :\r\n"
                      rb"Unknown Run-Time error : 202\r\n  0x\1\r\n(?:" + FRAME + rb"){%d}\r\n\Z" % frames)


# Under AddressSanitizer the report's calls run on the reserve stack, which
# the sanitizer does not know; it says so once and carries on. That notice
# is the only thing a sanitized run may write to standard error.
SANITIZER_NOTICE = re.compile(
    rb"==\d+==WARNING: ASan is ignoring requested __asan_handle_no_return: [^\n]*\n"
    rb"False positive error reports may follow\n"
    rb"For details see [^\n]*\n")


def linux(options, checks):
    r = tool_run.run(options.driver, ["recurse"])
    stderr = SANITIZER_NOTICE.sub(b"", r.stderr) if "ASAN_OPTIONS" in os.environ else r.stderr
    checks.expect("stack overflow, output to a file", r.status == 217 and report(257).match(r.stdout) is not None
                  and stderr == b"", f"status {r.status}, stdout {r.stdout[:300]!r}, stderr {r.stderr!r}")

    master, slave = pty.openpty()
    tty.setraw(slave)
    r = tool_run.run(options.driver, ["recurse"], stdout=slave)
    os.close(slave)
    seen = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    checks.expect("stack overflow, output to a terminal", r.status == 217 and report(9).match(seen) is not None,
                  f"status {r.status}, seen {seen!r}")


def win32(options, checks):
    # Under Wine, with standard output in a file (a pipe would be held by
    # the Wine server).
    with tempfile.TemporaryDirectory(prefix="mkkonv-overflow-") as scratch:
        out_path = os.path.join(scratch, "stdout")
        err_path = os.path.join(scratch, "stderr")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            proc = subprocess.run(["wine", options.driver, "recurse"], stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=err, timeout=120)
        with open(out_path, "rb") as f:
            stdout = f.read()
        with open(err_path, "rb") as f:
            stderr = f.read()
    checks.expect("stack overflow under Wine", proc.returncode == 217 and report(257).match(stdout) is not None
                  and stderr == b"", f"status {proc.returncode}, stdout {stdout[:300]!r}, stderr {stderr[:300]!r}")


def main():
    options = tool_run.arguments()
    checks = Checks("stack overflow")
    (win32 if options.target == "win32" else linux)(options, checks)
    checks.finish()


if __name__ == "__main__":
    sys.exit(main())
