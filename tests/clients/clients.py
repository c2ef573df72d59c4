"""Shared pieces of the client tests: the texts the tool writes, the two
ways of splitting a Windows command line, running a case with something
done just before the program starts (a second process holding konv.bat, an
unprivileged user), and the command-line options of every client test.

The runners, Case rows and checks come from the conformance harness; see
tests/conformance/harness.py.
"""

import argparse
import contextlib
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "conformance"))

import harness  # noqa: E402
from harness import ADDRESS, check, run_cases, symbolize  # noqa: E402,F401

# Exit status of a test script that could not run its cases (CTest's
# SKIP_RETURN_CODE).
SKIPPED = 77

SUFFIX = ".0000"  # the five characters the tool drops from each argument

PROGRAM_WORD = b'c:\\"program files"\\gs\\gs8.00\\bin\\gswin32'
# The install path that the program word names once its quotes are resolved.
PROGRAM_PATH = b"c:\\program files\\gs\\gs8.00\\bin\\gswin32"


def batch_line(width_pt, height_pt):
    """The whole content of konv.bat for these point values."""
    return (PROGRAM_WORD + b" -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite "
            b" -dDEVICEWIDTHPOINTS=%d -dDEVICEHEIGHTPOINTS=%d"
            b" -sOutputFile=c:\\dokwan\\temp.pdf -c .setpdfwrite -f c:\\dokwan\\temp.ps"
            % (width_pt, height_pt))


def report_lines(width_text, height_text, width_pt, height_pt):
    """The two lines of a conversion run."""
    return (b"Abmessungen =  %s x %s\r\n            => %d x %d\r\n"
            % (width_text.encode(), height_text.encode(), width_pt, height_pt))


def convert_size(runner, size):
    """Runs the tool for one row (name, width mm, height mm, width pt,
    height pt); returns its Result and the problems with its report lines
    and konv.bat."""
    _, width_mm, height_mm, width_pt, height_pt = size
    width_text, height_text = str(width_mm), str(height_mm)
    result = runner.run(args=[width_text + SUFFIX, height_text + SUFFIX])
    problems = check(result, status=0, konv=batch_line(width_pt, height_pt),
                     stdout=report_lines(width_text, height_text, width_pt, height_pt))
    return result, problems


def failure_report(message, frames):
    """A failure report with `frames` frame lines, addresses left open."""
    return (b"An unhandled exception occurred at " + ADDRESS + b" :\r\n"
            + message + b"\r\n  " + ADDRESS + b"\r\n"
            + (b"  " + ADDRESS + b"\r\n") * frames + b"\r\n")


def function_names(binary, addresses):
    """The bare function names (no parameter list) of the addresses."""
    names = []
    for address in addresses:
        name = symbolize(binary, address) or "?"
        names.append(name.split("(", 1)[0])
    return names


def expect_functions(*wanted):
    """A Case.then that checks the report's addresses, in order, against
    function names; a set in `wanted` accepts any of its names."""
    def then(result, runner):
        names = function_names(runner.binary, result.addresses)
        ok = len(names) == len(wanted) and all(
            name in want if isinstance(want, (set, frozenset)) else name == want
            for name, want in zip(names, wanted))
        if ok:
            return []
        shown = ", ".join(f"0x{a:08X} {n}" for a, n in zip(result.addresses, names))
        return [f"report addresses lie in: {shown}; expected {list(wanted)}"]
    return then


# The routines of start-up that the driver's frame returns into.
START_UP = frozenset({"EnterDriver", "StartUp"})


# ---------------------------------------------------------------------------
# Command-line splitting.

def _split_ordinary(text, i, words):
    """The usual Windows rules for the arguments after the program name:
    blanks and tabs separate outside quotes; 2n backslashes before a quote
    give n and the quote toggles quoting, 2n+1 give n and a literal quote;
    other backslashes are literal; "" inside quotes gives a quote."""
    n = len(text)
    while True:
        while i < n and text[i] in b" \t":
            i += 1
        if i >= n:
            return words
        word = bytearray()
        quoted = False
        while i < n and (quoted or text[i] not in b" \t"):
            if text[i:i + 1] == b"\\":
                j = i
                while j < n and text[j:j + 1] == b"\\":
                    j += 1
                if j < n and text[j:j + 1] == b'"':
                    word += b"\\" * ((j - i) // 2)
                    if (j - i) % 2:
                        word += b'"'
                        i = j + 1
                    else:
                        i = j
                    continue
                word += text[i:j]
                i = j
            elif text[i:i + 1] == b'"':
                if quoted and text[i + 1:i + 2] == b'"':
                    word += b'"'
                    i += 2
                else:
                    quoted = not quoted
                    i += 1
            else:
                word.append(text[i])
                i += 1
        words.append(bytes(word))


def split_program_first(text):
    """Splits a command line as Windows' C run-time builds argv: the program
    name runs to the first blank or tab outside quotes, its quotes toggle
    and are dropped and its backslashes are plain; the ordinary rules hold
    after it."""
    i, n = 0, len(text)
    word = bytearray()
    quoted = False
    while i < n and (quoted or text[i] not in b" \t"):
        if text[i:i + 1] == b'"':
            quoted = not quoted
        else:
            word.append(text[i])
        i += 1
    return _split_ordinary(text, i, [bytes(word)])


def split_all_ordinary(text):
    """Splits a command line by the ordinary rules from its first byte,
    the program name included."""
    return _split_ordinary(text, 0, [])


# ---------------------------------------------------------------------------
# Running a case with something around the program's start.

def run_around(runner, around=None, wrap_argv=None, extra_env=None, **run_args):
    """runner.run(**run_args), with the context manager around(drive_c,
    scratch) entered after konv.bat has been prepared and left after the
    program ended; wrap_argv(argv) rewrites the command that starts it and
    extra_env is added to its environment."""
    start, wait = runner._start, runner._wait

    def started(program, args, command_line, env, scratch, out, err):
        with (around(runner._drive_c(scratch), scratch) if around
              else contextlib.nullcontext()):
            return start(program, args, command_line, env, scratch, out, err)

    def waited(argv, env, cwd, out, err):
        if wrap_argv:
            argv = wrap_argv(argv)
        if extra_env:
            env = dict(env)
            env.update(extra_env)
        return wait(argv, env, cwd, out, err)

    runner._start, runner._wait = started, waited
    try:
        return runner.run(**run_args)
    finally:
        del runner._start, runner._wait


def run_case_with(runner, case, **around):
    """harness.run_case, through run_around with the given keywords."""
    return harness.run_case(runner, case,
                            run=lambda **run_args: run_around(runner, **around, **run_args))


def wait_for_file(path, process, seconds=30):
    """Waits until `path` exists; False if `process` ended or time ran out."""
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
    with open(out_path, "rb") as f:
        stdout = f.read()
    with open(err_path, "rb") as f:
        stderr = f.read()
    return status, stdout, stderr


# ---------------------------------------------------------------------------
# Options and results.

def options_and_runner(argv=None, extra=()):
    """Parses the harness options plus the client tests' own (--holder,
    --standin, and the names in `extra`); returns (options, runner)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--holder", help="the program that holds konv.bat open")
    parser.add_argument("--standin", help="gswin32.exe, the recording stand-in")
    for name in extra:
        parser.add_argument(name)
    options, rest = parser.parse_known_args(argv)
    runner = harness.runner_from_arguments(rest)
    return options, runner


class Tally:
    """Prints one line per case, as the harness does, and the closing line."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def record(self, name, problems):
        print(("FAIL " if problems else "ok   ") + name, flush=True)
        for problem in problems:
            print("    " + str(problem).replace("\n", "\n    "), flush=True)
        if problems:
            self.failed += 1
        else:
            self.passed += 1

    def add_failed(self, count, total):
        self.failed += count
        self.passed += total - count

    def finish(self):
        print(f"{self.passed} passed, {self.failed} failed", flush=True)
        sys.exit(1 if self.failed else 0)


def cases_for(runner, cases):
    return [case for case in cases if runner.target in case.targets]


def differs(what, expected, actual):
    return harness._differ(what, expected, actual)


def numbers(text):
    return [float(x) for x in re.findall(rb"[-+]?(?:\d+\.?\d*|\.\d+)", text)]
