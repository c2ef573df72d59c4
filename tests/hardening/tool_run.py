"""Runs the Linux build of the tool (or the fault driver) in a fresh
Wine-style prefix with its standard handles set up as a case needs, and
gives back what it wrote. Shared by the hardening tests; every run has a
timeout, so a hang fails the case instead of the suite."""

import argparse
import dataclasses
import fractions
import os
import re
import subprocess
import sys
import tempfile

TIMEOUT = 60  # a hang, not a slow machine

CRLF = b"\r\n"
OLD_CONTENT = b"rem the batch line of an earlier run\r\n"
OLD_TIME_NS = 946684800 * 10**9


@dataclasses.dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    konv: object  # bytes, or None when konv.bat does not exist
    konv_untouched: bool


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--driver")
    parser.add_argument("--target", default="linux")
    parser.add_argument("--hooked-binary", help="the test variant of --binary, with the hooks")
    options = parser.parse_args()
    if options.binary and options.hooked_binary:
        HOOKED[os.path.abspath(options.binary)] = options.hooked_binary
    return options


# A binary -> its test variant: a run that sets a MKKONV_TEST_ hook or an
# exact command line goes to the variant (see tests/platform/hooks).
HOOKED = {}


def prefix(scratch, konv_before=None):
    """A prefix with drive_c/dokwan, and konv.bat with old content and an
    old time when asked; returns the prefix and the konv.bat path."""
    root = os.path.join(scratch, "prefix")
    dokwan = os.path.join(root, "drive_c", "dokwan")
    os.makedirs(dokwan, exist_ok=True)
    konv = os.path.join(dokwan, "konv.bat")
    if konv_before is not None:
        with open(konv, "wb") as f:
            f.write(konv_before)
        os.utime(konv, ns=(OLD_TIME_NS, OLD_TIME_NS))
    return root, konv


def _state(path):
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    with open(path, "rb") as f:
        return f.read(), st.st_mtime_ns, st.st_ino


def run(program, args=(), env=None, command_line=None, stdin=subprocess.DEVNULL,
        stdout=None, stderr=None, konv_before=None, prefix_in=None, pass_fds=()):
    """One run. stdout/stderr: None for a file read back afterwards, or an
    open descriptor/file, or "closed"; stdin likewise may be "closed". The
    prefix is made in a fresh folder, or in `prefix_in` when given."""
    with tempfile.TemporaryDirectory(prefix="mkkonv-hardening-") as scratch:
        root, konv = prefix(prefix_in or scratch, konv_before)
        before = _state(konv)
        full_env = {k: v for k, v in os.environ.items() if not k.startswith("MKKONV_TEST_")}
        full_env["WINEPREFIX"] = root
        full_env.update(env or {})
        if command_line is not None or any(k.startswith("MKKONV_TEST_") for k in env or {}):
            program = HOOKED.get(os.path.abspath(program), program)
        if command_line is not None:
            full_env = {k.encode(): v.encode() for k, v in full_env.items()}
            full_env[b"MKKONV_TEST_COMMAND_LINE"] = command_line
        out_path = os.path.join(scratch, "stdout")
        err_path = os.path.join(scratch, "stderr")
        closed = [fd for fd, how in ((0, stdin), (1, stdout), (2, stderr)) if how == "closed"]

        def close_them():
            for fd in closed:
                os.close(fd)

        with open(out_path, "wb") as out_file, open(err_path, "wb") as err_file:
            def pick(how, default):
                return default if how is None else (subprocess.DEVNULL if how == "closed" else how)
            proc = subprocess.run([program] + [a for a in args], env=full_env, cwd=scratch,
                                  stdin=pick(stdin, None), stdout=pick(stdout, out_file),
                                  stderr=pick(stderr, err_file), preexec_fn=close_them,
                                  pass_fds=pass_fds, timeout=TIMEOUT)
        with open(out_path, "rb") as f:
            out = f.read()
        with open(err_path, "rb") as f:
            err = f.read()
        after = _state(konv)
        return Run(proc.returncode, out, err, after[0] if after else None, before == after)


def report_pattern(message, frames_at_least=1):
    """The failure report for `message`: its origin line, the message, the
    origin again, the frame lines, an empty line."""
    return re.compile(
        rb"An unhandled exception occurred at 0x([0-9A-F]{8}) :\r\n" + re.escape(message) +
        rb"\r\n  0x\1\r\n(?:  0x[0-9A-F]{8}\r\n){%d,}\r\n\Z" % frames_at_least)


def run_error_pattern(code):
    return re.compile(rb"Runtime error %d at 0x([0-9A-F]{8})\r\n  0x\1\r\n"
                      rb"(?:  0x[0-9A-F]{8}\r\n)+\r\n\Z" % code)


def points(mm):
    """Millimetres to points, rounded to nearest with ties to even."""
    return round(fractions.Fraction(mm * 72 * 10, 254))


def batch_line(width_mm, height_mm):
    return (b'c:\\"program files"\\gs\\gs8.00\\bin\\gswin32 -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite '
            b' -dDEVICEWIDTHPOINTS=%d -dDEVICEHEIGHTPOINTS=%d'
            b' -sOutputFile=c:\\dokwan\\temp.pdf -c .setpdfwrite -f c:\\dokwan\\temp.ps'
            % (points(width_mm), points(height_mm)))


class Checks:
    """Collects the problems of a test file and ends it with its verdict."""

    def __init__(self, name):
        self.name = name
        self.problems = []
        self.count = 0

    def expect(self, case, holds, detail=""):
        self.count += 1
        if not holds:
            self.problems.append(f"{case}: {detail}")
            print(f"FAIL {case}: {detail}")
        else:
            print(f"ok   {case}")

    def skip(self, case, reason):
        print(f"skip {case}: {reason}")

    def finish(self):
        if self.problems:
            print(f"{self.name}: {len(self.problems)} of {self.count} checks failed")
            sys.exit(1)
        print(f"{self.name}: all {self.count} checks passed")
