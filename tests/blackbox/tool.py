"""Black-box harness: runs a real binary with an exact command line and
compares its standard output, exit status and c:\\dokwan\\konv.bat byte for
byte.

The Linux build runs natively in a fresh Wine-style prefix per case (a temp
folder with drive_c/dokwan, given to the tool as WINEPREFIX). The Windows
build runs under Wine through launcher.exe, which hands the program exactly
the bytes of the command line; all Wine cases share the prefix named by the
environment's WINEPREFIX and reset its drive_c/dokwan before each case, so
they must run one at a time.

Standard output and standard error go to files, never to pipes: a pipe that
Wine's server inherits delays every run by seconds. A case may send standard
output elsewhere instead (Case.output: TO_PIPE, CLOSED, DEV_FULL,
BROKEN_PIPE).

A test file holds a table of Case rows and ends with main(CASES):

    CASES = [
        Case("usage", args=[], stdout=b"so nich\\r\\n", status=0, konv=ABSENT),
        Case("exact", command_line=b'x "210.0000" 297.0000', konv=UNCHANGED,
             before=b"old", stdout=b"..."),
    ]
    if __name__ == "__main__":
        main(CASES)

and is started as `harness_test.py --target linux --binary PATH` or
`--target win32 --binary PATH.exe --launcher launcher.exe`.
"""

import argparse
import dataclasses
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from typing import Callable, Optional, Sequence, Union


class _Marker:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


# State of c:\dokwan\konv.bat, before a run (Case.before) and after it.
ABSENT = _Marker("ABSENT")            # dokwan exists, konv.bat does not
NO_DOKWAN = _Marker("NO_DOKWAN")      # not even the folder dokwan
KONV_FOLDER = _Marker("KONV_FOLDER")  # a folder named konv.bat in its place
# Expectations only.
UNCHANGED = _Marker("UNCHANGED")      # the file given in `before`, untouched
ANY = _Marker("ANY")                  # not compared

ADDRESS = b"0x%08X"  # placeholder in an expected output for a report address

# Where the program's standard output goes (Case.output, run(output=...)).
TO_FILE = "file"                # a file, read after the run (the default)
TO_PIPE = "pipe"                # a pipe, read to its end while the program runs
CLOSED = "closed"               # descriptor 1 closed in the program
DEV_FULL = "/dev/full"          # every write fails: no space left
BROKEN_PIPE = "broken pipe"     # a pipe whose reader has gone before the start

# A pre-filled konv.bat gets this modification time, so that any write to
# it shows even when the content stays the same.
_OLD_TIME_NS = 946684800 * 10**9  # 2000-01-01


@dataclasses.dataclass
class Result:
    command_line: bytes   # the command line the program was given
    stdout: bytes
    stderr: bytes
    status: int           # exit status; negative: ended by that signal
    konv: object          # bytes, ABSENT, or KONV_FOLDER
    konv_touched: bool    # konv.bat created, removed, written or re-timed
    addresses: list = dataclasses.field(default_factory=list)  # set by check


@dataclasses.dataclass
class Case:
    """One row of a table. Give either `args` (the arguments after the
    program name, joined the Windows way) or `command_line` (exact bytes,
    program name included). An expectation may be a callable that takes the
    Result and returns the expected value."""
    name: str
    args: Optional[Sequence[Union[bytes, str]]] = None
    command_line: Optional[bytes] = None
    before: object = ABSENT
    env: dict = dataclasses.field(default_factory=dict)
    stdout: object = ANY
    status: object = 0
    konv: object = ANY
    stderr: object = b""
    targets: Sequence[str] = ("linux", "win32")
    program: Optional[str] = None   # another program than --binary
    then: Optional[Callable] = None  # then(result, runner) -> list of problems
    output: str = TO_FILE           # where standard output goes, see TO_FILE


def _bytes(text):
    return text if isinstance(text, bytes) else text.encode("latin-1")


def join_command_line(argv):
    """Joins an argument vector as subprocess.list2cmdline does, on bytes."""
    text = subprocess.list2cmdline([_bytes(a).decode("latin-1") for a in argv])
    return text.encode("latin-1")


def windows_path(unix_path):
    """The Z: path under which Wine shows a Unix path."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class _Runner:
    target = ""

    def __init__(self, binary, timeout=60):
        self.binary = os.path.abspath(binary)
        self.timeout = timeout

    def run(self, args=None, command_line=None, before=ABSENT, env=None,
            program=None, output=TO_FILE):
        """Runs the program once and returns its Result. Its standard output
        goes where `output` says; what cannot be read back is b"" ."""
        if (args is None) == (command_line is None):
            raise ValueError("give exactly one of args and command_line")
        program = program or self.binary
        with tempfile.TemporaryDirectory(prefix="mkkonv-case-") as scratch:
            drive_c = self._drive_c(scratch)
            konv_path = os.path.join(drive_c, "dokwan", "konv.bat")
            _prepare_dokwan(drive_c, before)
            was = _konv_state(konv_path)
            out_path = os.path.join(scratch, "stdout")
            err_path = os.path.join(scratch, "stderr")
            with _StandardOutput(output, out_path) as out, open(err_path, "wb") as err:
                line, status = self._start(program, args, command_line, env or {},
                                           scratch, out, err)
            stdout = out.collected
            with open(err_path, "rb") as f:
                stderr = f.read()
            now = _konv_state(konv_path)
        return Result(command_line=line, stdout=stdout, stderr=stderr,
                      status=status, konv=now[0], konv_touched=was != now)

    def _wait(self, argv, env, cwd, out, err):
        try:
            return subprocess.run(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                  stdout=out.target, stderr=err,
                                  preexec_fn=out.preexec,
                                  timeout=self.timeout).returncode
        except subprocess.TimeoutExpired:
            raise RuntimeError(f"{argv[0]} did not end within {self.timeout} s")


class LinuxRunner(_Runner):
    """The Linux build, natively, in a fresh prefix per case."""
    target = "linux"

    def _drive_c(self, scratch):
        return os.path.join(scratch, "prefix", "drive_c")

    def _start(self, program, args, command_line, extra_env, scratch, out, err):
        env = dict(os.environb)
        env[b"WINEPREFIX"] = os.path.join(scratch, "prefix").encode()
        env.pop(b"MKKONV_TEST_COMMAND_LINE", None)
        for key, value in extra_env.items():
            env[_bytes(key)] = _bytes(value)
        argv = [_bytes(program)]
        if command_line is None:
            argv += [_bytes(a) for a in args]
            line = join_command_line(argv)
        else:
            line = command_line
            env[b"MKKONV_TEST_COMMAND_LINE"] = line
        return line, self._wait(argv, env, scratch, out, err)


class WineRunner(_Runner):
    """The Windows build under Wine, through launcher.exe, in the shared
    prefix of $WINEPREFIX."""
    target = "win32"

    def __init__(self, binary, launcher, timeout=60):
        super().__init__(binary, timeout)
        self.launcher = os.path.abspath(launcher)
        self.prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")

    def _drive_c(self, scratch):
        return os.path.join(self.prefix, "drive_c")

    def _start(self, program, args, command_line, extra_env, scratch, out, err):
        if not program[1:2] == ":":
            program = windows_path(program)
        line = join_command_line([program] + list(args)) if command_line is None \
            else command_line
        line_file = os.path.join(scratch, "command_line")
        with open(line_file, "wb") as f:
            f.write(line)
        env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=self.prefix)
        env.update({k: _bytes(v).decode("latin-1") for k, v in extra_env.items()})
        argv = ["wine", self.launcher, program, windows_path(line_file)]
        status = self._wait(argv, env, scratch, out, err)
        if status == 255 and b"launcher:" in _read(err.name):
            raise RuntimeError(_read(err.name).decode("latin-1").strip())
        return line, status


class _StandardOutput:
    """The program's standard output for one run: `target` and `preexec` for
    subprocess, `collected` (the bytes it received) once the run is over."""

    def __init__(self, output, path):
        self.output, self.path = output, path
        self.target, self.preexec, self.collected = None, None, b""
        self._reader = self._read_end = None
        self._chunks = []

    def __enter__(self):
        if self.output == TO_FILE:
            self.target = open(self.path, "wb")
        elif self.output == DEV_FULL:
            self.target = open("/dev/full", "wb")
        elif self.output == CLOSED:
            self.preexec = lambda: os.close(1)
        elif self.output in (TO_PIPE, BROKEN_PIPE):
            self._read_end, self.target = os.pipe()
            if self.output == BROKEN_PIPE:
                os.close(self._read_end)
                self._read_end = None
            else:
                self._reader = threading.Thread(target=self._drain, daemon=True)
                self._reader.start()
        else:
            raise ValueError(f"unknown standard output {self.output!r}")
        return self

    def _drain(self):
        while True:
            chunk = os.read(self._read_end, 65536)
            if not chunk:
                break
            self._chunks.append(chunk)

    def __exit__(self, *exc):
        if isinstance(self.target, int):
            os.close(self.target)  # the reader sees the end once the program's copy is gone
        elif self.target is not None:
            self.target.close()
        if self._reader is not None:
            self._reader.join()
            os.close(self._read_end)
            self.collected = b"".join(self._chunks)
        elif self.output == TO_FILE:
            self.collected = _read(self.path)
        return False


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def _prepare_dokwan(drive_c, before):
    dokwan = os.path.join(drive_c, "dokwan")
    shutil.rmtree(dokwan, ignore_errors=True)
    if before is NO_DOKWAN:
        os.makedirs(drive_c, exist_ok=True)
        return
    os.makedirs(dokwan)
    konv = os.path.join(dokwan, "konv.bat")
    if before is KONV_FOLDER:
        os.mkdir(konv)
    elif isinstance(before, bytes):
        with open(konv, "wb") as f:
            f.write(before)
        os.utime(konv, ns=(_OLD_TIME_NS, _OLD_TIME_NS))
    elif before is not ABSENT:
        raise ValueError(f"unknown konv.bat state {before!r}")


def _konv_state(path):
    """(content or marker, identity) of konv.bat; equal states: untouched."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return (ABSENT, None)
    if os.path.isdir(path):
        return (KONV_FOLDER, (st.st_ino, st.st_mtime_ns))
    with open(path, "rb") as f:
        return (f.read(), (st.st_ino, st.st_mtime_ns, st.st_size))


def match_output(expected, actual):
    """Compares output byte for byte, each ADDRESS placeholder standing for
    0x and eight upper-case hex digits. `expected` may also be a compiled
    bytes regex. Returns the captured addresses as ints, or None."""
    if isinstance(expected, re.Pattern):
        m = expected.fullmatch(actual)
        return None if m is None else [int(g, 16) for g in m.groups() if g]
    pattern = rb"0x([0-9A-F]{8})".join(re.escape(p) for p in expected.split(ADDRESS))
    m = re.fullmatch(pattern, actual, re.DOTALL)
    return None if m is None else [int(g, 16) for g in m.groups()]


def _differ(what, expected, actual):
    if isinstance(expected, bytes) and isinstance(actual, bytes):
        at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
                  min(len(expected), len(actual)))
        return (f"{what} differs at byte {at}:\n  expected {expected!r}\n"
                f"  actual   {actual!r}")
    return f"{what}: expected {expected!r}, actual {actual!r}"


def check(result, stdout=ANY, status=ANY, konv=ANY, stderr=ANY, before=None):
    """Returns the list of mismatches (empty when all agree) and sets
    result.addresses to the addresses that stood for the placeholders."""
    problems = []

    def wanted(value):
        return value(result) if callable(value) else value

    stdout, status, konv, stderr = map(wanted, (stdout, status, konv, stderr))
    if stdout is not ANY:
        addresses = match_output(stdout, result.stdout)
        if addresses is None:
            problems.append(_differ("standard output", stdout, result.stdout))
        else:
            result.addresses = addresses
    if stderr is not ANY and stderr != result.stderr:
        problems.append(_differ("standard error", stderr, result.stderr))
    if status is not ANY and status != result.status:
        problems.append(f"exit status: expected {status}, actual {result.status}")
    if konv is UNCHANGED:
        if result.konv_touched:
            problems.append(_differ("konv.bat was touched; now", before, result.konv))
    elif konv is not ANY and konv != result.konv:
        problems.append(_differ("konv.bat", konv, result.konv))
    return problems


_symbols = {}


def _symbol_table(binary):
    if binary not in _symbols:
        with open(binary, "rb") as f:
            is_pe = f.read(2) == b"MZ"
        # Both nm's drop the underscore that i386 PE puts before C names.
        nm = "nm"
        if is_pe and shutil.which("i686-w64-mingw32-nm"):
            nm = "i686-w64-mingw32-nm"
        listing = subprocess.run([nm, "-C", "-n", binary], check=True,
                                 capture_output=True, text=True).stdout
        table = []
        for line in listing.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1] in "TtWw" and not parts[2].startswith("."):
                table.append((int(parts[0], 16), parts[2]))
        _symbols[binary] = table
    return _symbols[binary]


def symbolize(binary, address):
    """The name (as `nm -C` prints it) of the function of `binary` whose code
    holds `address`: the last text symbol at or below it. None when the
    address lies below every function."""
    best = None
    for start, name in _symbol_table(binary):
        if start > address:
            break
        best = name
    return best


def run_case(runner, case, run=None):
    """Runs one case, through `run` (runner.run's keywords) when given;
    returns its list of problems."""
    run = run or runner.run
    try:
        result = run(args=case.args, command_line=case.command_line,
                     before=case.before, env=case.env, program=case.program,
                     output=case.output)
    except (RuntimeError, OSError, ValueError) as error:
        return [f"could not run: {error}"]
    problems = check(result, stdout=case.stdout, status=case.status,
                     konv=case.konv, stderr=case.stderr, before=case.before)
    if not problems and case.then is not None:
        problems = list(case.then(result, runner) or [])
    return problems


def run_cases(runner, cases):
    """Runs the cases meant for the runner's target, one after the other,
    and prints one line per case. Returns the number that failed."""
    failed = 0
    for case in cases:
        if runner.target not in case.targets:
            continue
        problems = run_case(runner, case)
        print(("FAIL " if problems else "ok   ") + case.name, flush=True)
        for problem in problems:
            print("    " + problem.replace("\n", "\n    "), flush=True)
        failed += bool(problems)
    return failed


def runner_from_arguments(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", choices=("linux", "win32"), required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--launcher", help="launcher.exe (win32 only)")
    options = parser.parse_args(argv)
    if options.target == "linux":
        return LinuxRunner(options.binary)
    if not options.launcher:
        parser.error("--launcher is needed for win32")
    return WineRunner(options.binary, options.launcher)


def main(cases, argv=None):
    runner = runner_from_arguments(argv)
    failed = run_cases(runner, cases)
    print(f"{failed} failed" if failed else "all passed")
    sys.exit(1 if failed else 0)
