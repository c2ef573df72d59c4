"""The system calls of a run of the freestanding Linux build, counted in
any order: the usual conversion run into an existing konv.bat reads no
folder, asks fstat once and makes no call for the program's path (the path
that exec was given lies in the process's own memory); a device at konv.bat
is neither locked nor truncated; only a run that creates konv.bat reads its
folder, to look for the name in other cases. The run is traced (ptrace) and
each call's number taken at its entry."""

import collections
import ctypes
import dataclasses
import os
import signal
import tempfile

import pytest

BINARY = os.environ.get("MKKONV_BINARY", "")

PTRACE_TRACEME, PTRACE_PEEKUSER, PTRACE_SYSCALL = 0, 3, 24
RAX, ORIG_RAX = 10 * 8, 15 * 8  # in the registers of a 64-bit tracer
ENOSYS = 38                     # what RAX holds at a call's entry

# The i386 numbers of the calls a run makes.
NAMES = {4: "write", 5: "open", 6: "close", 85: "readlink", 143: "flock", 174: "rt_sigaction",
         175: "rt_sigprocmask", 183: "getcwd", 186: "sigaltstack", 194: "ftruncate64",
         197: "fstat64", 220: "getdents64", 221: "fcntl64", 252: "exit_group"}

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.restype = ctypes.c_long
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]


def _calls(argv, env):
    """Runs argv traced; how often it made each system call, by name, and
    its exit status."""
    pid = os.fork()
    if pid == 0:
        try:
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            if libc.ptrace(PTRACE_TRACEME, 0, None, None) == 0:
                os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    calls = []
    _, status = os.waitpid(pid, 0)  # stopped by the exec
    while os.WIFSTOPPED(status):
        stop = os.WSTOPSIG(status)
        if stop == signal.SIGTRAP and libc.ptrace(PTRACE_PEEKUSER, pid, RAX, None) == -ENOSYS:
            number = libc.ptrace(PTRACE_PEEKUSER, pid, ORIG_RAX, None)
            calls.append(NAMES.get(number, str(number)))
        libc.ptrace(PTRACE_SYSCALL, pid, None, 0 if stop == signal.SIGTRAP else stop)
        _, status = os.waitpid(pid, 0)
    return collections.Counter(calls), os.WEXITSTATUS(status)


@dataclasses.dataclass
class Case:
    name: str
    before: object        # konv.bat's content, a link's target, or None for no file
    reads_folder: bool    # getdents64 at all
    counts: dict          # calls that the run makes exactly this often


CASES = [
    Case("into an existing konv.bat", b"old", False,
         {"fstat64": 1, "readlink": 0, "getcwd": 0}),
    Case("creating konv.bat", None, True, {}),
    Case("into a link to /dev/null", "/dev/null", False, {"flock": 0, "ftruncate64": 0}),
]


@pytest.mark.skipif(not BINARY, reason="needs MKKONV_BINARY")
@pytest.mark.parametrize("case", CASES, ids=lambda c: c.name)
def test_the_calls_of_a_conversion_run(case):
    with tempfile.TemporaryDirectory() as prefix:
        dokwan = os.path.join(prefix, "drive_c", "dokwan")
        os.makedirs(dokwan)
        konv = os.path.join(dokwan, "konv.bat")
        if isinstance(case.before, bytes):
            with open(konv, "wb") as f:
                f.write(case.before)
        elif case.before is not None:
            os.symlink(case.before, konv)
        # By its absolute path, as a start through PATH gives it.
        calls, status = _calls([os.path.abspath(BINARY), "210.0000", "297.0000"],
                               {"WINEPREFIX": prefix})
        assert status == 0
        assert (calls["getdents64"] > 0) == case.reads_folder, calls
        assert {name: calls[name] for name in case.counts} == case.counts, calls
