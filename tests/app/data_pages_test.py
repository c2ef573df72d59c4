"""What a run of the freestanding Linux build makes resident. How many
pages of zero-filled data a conversion run writes: each costs the run a
fault, and the layout keeps them to two, the page of the variables and the
first page of the heap. And the memory that a command line of a megabyte
costs the tool: at most 4 MiB above a conversion run, besides the pages
that exec itself fills with the arguments. Each run is
traced and held where it ends (its exit_group call), so that the kernel's
figures for the program can be read after it has done everything it
does."""

import ctypes
import os
import signal
import tempfile

import pytest

BINARY = os.environ.get("MKKONV_BINARY", "")
PAGE_KIB = 4

PTRACE_TRACEME, PTRACE_PEEKUSER, PTRACE_CONT, PTRACE_SYSCALL = 0, 3, 7, 24
ORIG_RAX = 15 * 8  # the system call's number in the registers of a 64-bit tracer
EXIT_GROUP = 252   # in the i386 numbering of the traced program

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.restype = ctypes.c_long
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]


def _data_mappings(pid):
    """(name, resident KiB) of the program's own mappings: its file and the
    anonymous one that follows it, its zero-filled data."""
    rows, previous = [], None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and ":" in fields[3]:
                path = fields[5] if len(fields) > 5 else ""
                previous = path if path == BINARY or (previous == BINARY and path == "") else None
                if previous is not None:
                    rows.append([path or "[data]", fields[1], 0])
            elif fields[0] == "Rss:" and previous is not None:
                rows[-1][2] = int(fields[1])
    return rows


def _peak_resident_kib(pid):
    """The most memory the process has had resident (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))


def _at_exit(argv, env, stdout, look):
    """Runs argv traced, stops it at the entry of exit_group, returns what
    look(pid) finds there, lets it end and checks that it ended with status
    0."""
    pid = os.fork()
    if pid == 0:
        try:
            null = os.open(os.devnull, os.O_RDWR)
            os.dup2(null, 0)
            os.dup2(stdout, 1)
            os.dup2(null, 2)
            if libc.ptrace(PTRACE_TRACEME, 0, None, None) == 0:
                os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    try:
        _, status = os.waitpid(pid, 0)  # stopped by the exec
        while True:
            assert os.WIFSTOPPED(status), f"the run ended before its exit_group call: {status:#x}"
            stop = os.WSTOPSIG(status)
            if stop == signal.SIGTRAP and libc.ptrace(PTRACE_PEEKUSER, pid, ORIG_RAX, None) == EXIT_GROUP:
                break
            passed = 0 if stop == signal.SIGTRAP else stop
            libc.ptrace(PTRACE_SYSCALL, pid, None, passed)
            _, status = os.waitpid(pid, 0)
        found = look(pid)
        libc.ptrace(PTRACE_CONT, pid, None, None)
        _, status = os.waitpid(pid, 0)
        pid = 0
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, f"status {status:#x}"
        return found
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)


def test_a_conversion_run_writes_two_pages_of_data():
    with tempfile.TemporaryDirectory() as prefix:
        os.makedirs(os.path.join(prefix, "drive_c", "dokwan"))
        with open(os.path.join(prefix, "stdout"), "wb") as stdout:
            mappings = _at_exit([BINARY, "210.0000", "297.0000"], {"WINEPREFIX": prefix},
                                stdout.fileno(), _data_mappings)
        with open(os.path.join(prefix, "drive_c", "dokwan", "konv.bat"), "rb") as batch:
            assert batch.read().startswith(b"c:\\"), "the run did not write konv.bat"
    data = [row for row in mappings if row[0] == "[data]"]
    assert len(data) == 1, f"no zero-filled data mapping behind the program: {mappings}"
    assert data[0][2] == 2 * PAGE_KIB, f"resident data pages: {data[0][2] // PAGE_KIB}"


# A megabyte of arguments in the two shapes that cost most: many short ones
# (each an entry of the argument list) and a few as long as exec lets one
# argument be.
MEGABYTE_OF_ARGUMENTS = {
    "116,508 arguments of 9 bytes": ["210.0000"] * 116508,
    "8 arguments of 131,000 bytes": ["0" * 131000] * 8,
}
OWN_MEMORY_BOUND_KIB = 4096


@pytest.mark.parametrize("shape", sorted(MEGABYTE_OF_ARGUMENTS))
def test_a_megabyte_of_arguments_costs_at_most_4_mib(shape):
    """The joined line, the arguments' texts and the list of entries: the
    tool's own memory, its peak above that of a conversion run, less the
    pages that exec filled with the arguments and their pointers."""
    arguments = MEGABYTE_OF_ARGUMENTS[shape]
    with tempfile.TemporaryDirectory() as prefix:
        os.makedirs(os.path.join(prefix, "drive_c", "dokwan"))
        env = {"WINEPREFIX": prefix}
        with open(os.path.join(prefix, "stdout"), "wb") as stdout:
            conversion = _at_exit([BINARY, "210.0000", "297.0000"], env, stdout.fileno(),
                                  _peak_resident_kib)
            megabyte = _at_exit([BINARY, *arguments], env, stdout.fileno(), _peak_resident_kib)
    exec_filled = (sum(len(a) + 1 for a in [BINARY, *arguments]) + 4 * (len(arguments) + 2)) // 1024
    own = megabyte - conversion - exec_filled
    print(f"{shape}: peak {megabyte} KiB, a conversion run's {conversion} KiB, "
          f"exec's arguments {exec_filled} KiB, the tool's own {own} KiB")
    assert own <= OWN_MEMORY_BOUND_KIB
