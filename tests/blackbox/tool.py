"""Runs the real binaries with an exact command line and compares their
standard output, exit status and c:\\dokwan\\konv.bat byte for byte: the one
runner of every black-box suite (conformance, clients, hardening).

The Linux build runs natively in a fresh Wine-style prefix per run (a temp
folder with drive_c/dokwan, given to the tool as WINEPREFIX). The Windows
build runs under Wine through launcher.exe, which hands the program exactly
the bytes of the command line; all Wine runs share the prefix named by the
environment's WINEPREFIX and reset its drive_c/dokwan before each run, so
they must run one at a time (CTest's resource lock wine_dokwan).

Standard output and standard error go to files, never to pipes: a pipe that
Wine's server inherits delays every run by seconds. A run may give each
standard handle something else instead: TO_PIPE, CLOSED, DEV_FULL,
BROKEN_PIPE, DEVNULL, or an open descriptor.

A table is a list of Case rows; a test module parametrizes over
`cases(TABLE)` (ids are the case names, so `pytest -k` picks one) and
calls `assert_case(runner, case)`; the fixtures are in tests/conftest.py.
"""

import contextlib
import dataclasses
import os
import re
import shutil
import stat
import subprocess
import tempfile
import threading
from typing import Callable, Optional, Sequence, Union

from command_line import linux_join, windows_join


class _Marker:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


# State of c:\dokwan\konv.bat, before a run (Case.before) and after it.
ABSENT = _Marker("ABSENT")            # dokwan exists, konv.bat does not
NO_DOKWAN = _Marker("NO_DOKWAN")      # not even the folder dokwan
KONV_FOLDER = _Marker("KONV_FOLDER")  # a folder named konv.bat in its place
KEEP = _Marker("KEEP")                # before a run only: c:\\dokwan as it is
# Expectations only, and never opened: a FIFO in konv.bat's place (the
# test that made it is its reader, if any), or a character device there
# (a link to a terminal that the test reads).
FIFO = _Marker("FIFO")
DEVICE = _Marker("DEVICE")
# Expectations only.
UNCHANGED = _Marker("UNCHANGED")      # the file given in `before`, untouched
UNREACHABLE = _Marker("UNREACHABLE")  # konv.bat's stat fails, but not as missing (a loop of links)
ANY = _Marker("ANY")                  # not compared

ADDRESS = b"0x%08X"  # placeholder in an expected output for a report address

# What a standard handle of the program is (Case.output, run(output=...,
# stdin=..., stderr=...)); an int is an open descriptor given as it is.
TO_FILE = "file"                # a file, read after the run (output and error)
TO_PIPE = "pipe"                # a pipe, read to its end while the program runs
CLOSED = "closed"               # the descriptor closed in the program
DEV_FULL = "/dev/full"          # every write fails: no space left
BROKEN_PIPE = "broken pipe"     # a pipe whose reader has gone before the start
DEVNULL = "/dev/null"           # standard input's default

TIMEOUT = 60  # a hang, not a slow machine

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
    program name: the Linux build gets them as its argv, the Windows build
    joined the Windows way) or `command_line` (exact bytes, program name
    included). An expectation may be a callable that takes the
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
    why: str = ""                   # why a case runs on one build only
    program: Optional[str] = None   # another program than --binary
    then: Optional[Callable] = None  # then(result, runner) -> list of problems
    output: str = TO_FILE           # where standard output goes, see TO_FILE
    stdin: object = DEVNULL
    stderr_to: object = TO_FILE     # where standard error goes
    hooked: bool = False            # runs the tool variant with the test hooks


def _bytes(text):
    return text if isinstance(text, bytes) else text.encode("latin-1")


def windows_path(unix_path):
    """The Z: path under which Wine shows a Unix path."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class _Runner:
    target = ""

    def __init__(self, binary, timeout=TIMEOUT, hooked_binary=None):
        self.binary = os.path.abspath(binary)
        self.hooked_binary = os.path.abspath(hooked_binary or binary)
        self.timeout = timeout

    def run(self, args=None, command_line=None, before=ABSENT, env=None,
            program=None, output=TO_FILE, stdin=DEVNULL, stderr=TO_FILE,
            around=None, preexec=None, wrap_argv=None, timeout=None, hooked=False,
            prefix=None):
        """Runs the program once and returns its Result. Its standard
        handles are what `output`, `stdin` and `stderr` say; what cannot be
        read back is b"". `around(drive_c, scratch)` is a context manager
        entered once konv.bat is prepared and left after the program ended
        and konv.bat was read; `preexec` runs in the child before the
        start, `wrap_argv(argv)` rewrites the command that starts it.
        `hooked` runs the variant of the tool with the test hooks. `prefix`
        (Linux) is a prefix to use instead of a fresh one. Runs may go on
        at the same time from several threads (give them before=KEEP)."""
        if (args is None) == (command_line is None):
            raise ValueError("give exactly one of args and command_line")
        program = program or (self.hooked_binary if hooked else self.binary)
        with tempfile.TemporaryDirectory(prefix="mkkonv-case-") as scratch:
            root = prefix or os.path.join(scratch, "prefix")
            drive_c = self._drive_c(root)
            konv_path = os.path.join(drive_c, "dokwan", "konv.bat")
            _prepare_dokwan(drive_c, before)
            with (around(drive_c, scratch) if around else contextlib.nullcontext()):
                was = _konv_state(konv_path)
                out_path = os.path.join(scratch, "stdout")
                err_path = os.path.join(scratch, "stderr")
                with _Handle(output, out_path, 1) as out, _Handle(stderr, err_path, 2) as err, \
                        _Handle(stdin, None, 0) as inp:
                    start = _Start(scratch, root, (inp, out, err), preexec, wrap_argv,
                                   timeout or self.timeout)
                    line, status = self._start(program, args, command_line, env or {}, start)
                now = _konv_state(konv_path)
        return Result(command_line=line, stdout=out.collected, stderr=err.collected,
                      status=status, konv=now[0], konv_touched=was != now)

    def _wait(self, argv, env, start):
        inp, out, err = start.handles

        def preexec():
            for handle in start.handles:
                if handle.close_in_child is not None:
                    os.close(handle.close_in_child)
            if start.preexec is not None:
                start.preexec()

        if start.wrap_argv is not None:
            argv = start.wrap_argv(argv)
        try:
            return subprocess.run(argv, env=env, cwd=start.scratch, stdin=inp.target,
                                  stdout=out.target, stderr=err.target,
                                  preexec_fn=preexec, timeout=start.timeout).returncode
        except subprocess.TimeoutExpired:
            raise RuntimeError(f"{argv[0]} did not end within {start.timeout} s")


@dataclasses.dataclass
class _Start:
    """How one run starts: its scratch folder, prefix, handles and hooks."""
    scratch: str
    prefix: str
    handles: tuple
    preexec: Optional[Callable]
    wrap_argv: Optional[Callable]
    timeout: float


def _without_hooks(environment):
    return {k: v for k, v in environment.items() if not _bytes(k).startswith(b"MKKONV_TEST_")}


class LinuxRunner(_Runner):
    """The Linux build, natively, in a fresh prefix per case. Arguments are
    its argv, which its platform joins into the line that Result shows; an
    exact command line is given to the tool through the hook of its test
    variant."""
    target = "linux"

    def _drive_c(self, prefix):
        return os.path.join(prefix, "drive_c")

    def _start(self, program, args, command_line, extra_env, start):
        env = _without_hooks(dict(os.environb))
        env[b"WINEPREFIX"] = start.prefix.encode()
        for key, value in extra_env.items():
            env[_bytes(key)] = _bytes(value)
        if command_line is None:
            argv = [_bytes(program)] + [_bytes(a) for a in args]
            line = linux_join(argv)
        else:
            if program == self.binary:
                program = self.hooked_binary
            argv = [_bytes(program)]
            line = command_line
            env[b"MKKONV_TEST_COMMAND_LINE"] = line
        return line, self._wait(argv, env, start)


class WineRunner(_Runner):
    """The Windows build under Wine, through launcher.exe, in the shared
    prefix of $WINEPREFIX."""
    target = "win32"

    def __init__(self, binary, launcher, timeout=TIMEOUT):
        super().__init__(binary, timeout)
        self.launcher = os.path.abspath(launcher)
        self.prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")

    def _drive_c(self, prefix):
        return os.path.join(self.prefix, "drive_c")

    def _start(self, program, args, command_line, extra_env, start):
        if not program[1:2] == ":":
            program = windows_path(program)
        line = windows_join([program] + list(args)) if command_line is None \
            else command_line
        line_file = os.path.join(start.scratch, "command_line")
        with open(line_file, "wb") as f:
            f.write(line)
        env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=self.prefix)
        env.update({k: _bytes(v).decode("latin-1") for k, v in extra_env.items()})
        argv = ["wine", self.launcher, program, windows_path(line_file)]
        status = self._wait(argv, env, start)
        err = start.handles[2]
        if status == 255 and err.path and b"launcher:" in _read(err.path):
            raise RuntimeError(_read(err.path).decode("latin-1").strip())
        return line, status


class _Handle:
    """One standard handle of the program for one run: `target` for
    subprocess, `close_in_child` (a descriptor the child closes), and
    `collected` (the bytes it received) once the run is over."""

    def __init__(self, how, path, fd):
        self.how, self.path, self.fd = how, path, fd
        self.target, self.close_in_child, self.collected = None, None, b""
        self._reader = self._read_end = None
        self._own = None
        self._chunks = []

    def __enter__(self):
        how = self.how
        if isinstance(how, int) and not isinstance(how, bool):
            self.target = how
            self.path = None
        elif how == TO_FILE:
            self.target = self._own = open(self.path, "wb")
        elif how in (DEV_FULL, DEVNULL):
            self.target = self._own = open(how, "rb" if self.fd == 0 else "wb")
            self.path = None
        elif how == CLOSED:
            # A placeholder that the child closes again: the descriptor is
            # then closed in the program.
            self.target = self._own = open(os.devnull, "rb")
            self.close_in_child = self.fd
            self.path = None
        elif how in (TO_PIPE, BROKEN_PIPE):
            self._read_end, self.target = os.pipe()
            self.path = None
            if how == BROKEN_PIPE:
                os.close(self._read_end)
                self._read_end = None
            else:
                self._reader = threading.Thread(target=self._drain, daemon=True)
                self._reader.start()
        else:
            raise ValueError(f"unknown standard handle {how!r}")
        return self

    def _drain(self):
        while True:
            chunk = os.read(self._read_end, 65536)
            if not chunk:
                break
            self._chunks.append(chunk)

    def __exit__(self, *exc):
        if self._own is not None:
            self._own.close()
        elif isinstance(self.target, int) and self.how in (TO_PIPE, BROKEN_PIPE):
            os.close(self.target)  # the reader sees the end once the program's copy is gone
        if self._reader is not None:
            self._reader.join()
            os.close(self._read_end)
            self.collected = b"".join(self._chunks)
        elif self.how == TO_FILE:
            self.collected = _read(self.path)
        return False


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def _prepare_dokwan(drive_c, before):
    dokwan = os.path.join(drive_c, "dokwan")
    if before is KEEP:
        os.makedirs(dokwan, exist_ok=True)
        return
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
    except OSError as error:
        return (UNREACHABLE, error.errno)
    if os.path.isdir(path):
        return (KONV_FOLDER, (st.st_ino, st.st_mtime_ns))
    if stat.S_ISFIFO(st.st_mode):
        return (FIFO, (st.st_ino,))
    if stat.S_ISCHR(st.st_mode):
        return (DEVICE, (st.st_rdev,))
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


differs = _differ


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


def symbol_table(binary):
    """The text symbols of `binary` as (address, name as `nm -C` prints it),
    by address."""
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
    for start, name in symbol_table(binary):
        if start > address:
            break
        best = name
    return best


def function_span(binary, address):
    """The start of the function of `binary` whose code holds `address` and
    the start of the next text symbol (None after the last); None when the
    address lies below every function."""
    table = symbol_table(binary)
    for at, (start, _) in enumerate(table):
        if start > address:
            return (table[at - 1][0], start) if at > 0 else None
    return (table[-1][0], None) if table else None


def run_case(runner, case, run=None, **extras):
    """Runs one case, through `run` (runner.run's keywords) when given, with
    the further keywords of runner.run in `extras` (an `env` there adds to
    the case's); returns its list of problems."""
    run = run or runner.run
    kwargs = dict(args=case.args, command_line=case.command_line, before=case.before,
                  env=dict(case.env), program=case.program, output=case.output,
                  stdin=case.stdin, stderr=case.stderr_to, hooked=case.hooked)
    kwargs["env"].update(extras.pop("env", {}))
    kwargs.update(extras)
    try:
        result = run(**kwargs)
    except (RuntimeError, OSError, ValueError) as error:
        return [f"could not run: {error}"]
    problems = check(result, stdout=case.stdout, status=case.status,
                     konv=case.konv, stderr=case.stderr, before=case.before)
    if not problems and case.then is not None:
        problems = list(case.then(result, runner) or [])
    return problems


def cases(table):
    """The rows of a table as pytest parameters: the case name as the id,
    and a case for one build marked so that the other build reports it as
    skipped, with the case's reason."""
    import pytest
    params = []
    for case in table:
        marks = []
        if tuple(case.targets) != ("linux", "win32"):
            marks.append(pytest.mark.only_on(*case.targets, reason=case.why or
                                             f"runs on the {' and '.join(case.targets)} build only"))
        params.append(pytest.param(case, id=case.name, marks=marks))
    return params


def assert_case(runner, case, run=None, **extras):
    """Runs one case (see run_case); fails the test with every problem it found."""
    problems = run_case(runner, case, run, **extras)
    assert not problems, "\n".join(problems)


# --- helpers of the suites that drive other programs around the tool --------

def wait_for_file(path, process, seconds=30):
    """Waits until `path` exists; False if `process` ended or time ran out."""
    import time
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if process.poll() is not None or time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def wine_env(prefix=None):
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env["WINEPREFIX"] = prefix or os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    return env


def run_quietly(argv, cwd, env=None, timeout=120):
    """Runs a command with its output in files (a Wine server must not
    inherit a pipe of ours); returns (status, stdout, stderr)."""
    out_path, err_path = os.path.join(cwd, "run.stdout"), os.path.join(cwd, "run.stderr")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        status = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, timeout=timeout).returncode
    return status, _read(out_path), _read(err_path)


def raw_terminal():
    """A new pseudo-terminal in raw mode, so that its other side receives
    the bytes as written: (master, slave) descriptors, the caller's to close."""
    import pty
    import tty
    master, slave = pty.openpty()
    tty.setraw(slave)
    return master, slave


def run_on_terminal(runner, **run_args):
    """runner.run with standard output a terminal in raw mode (the bytes as
    written); returns the Result and what the terminal received."""
    master, slave = raw_terminal()
    try:
        result = runner.run(output=slave, **run_args)
        os.close(slave)
        slave = -1
        seen = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other side is gone: all is read
                break
            if not chunk:
                break
            seen += chunk
        return result, seen
    finally:
        os.close(master)
        if slave >= 0:
            os.close(slave)
