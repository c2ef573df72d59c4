"""The Windows build run from a terminal under Wine, as a user runs it:
its standard handles on the terminal, which Wine makes the program's
console. GetFileType gives FILE_TYPE_CHAR for that console, so a failure
report lists at most the nine frame lines of a console.

Wine's console keeps a screen of its own and paints it on the terminal:
what reaches the terminal is what a user sees there, not the bytes the
program wrote. Each line comes painted with the cursor hidden, between
ESC [?25l and ESC [?25h; with those left out, the terminal holds the lines
as the user reads them, each ended by CR LF. Any other sequence of Wine's
stays in and fails the comparison. The terminal is raw, so that nothing
between Wine and the test changes a byte, and 80 columns wide, as a new
terminal is: Wine breaks a longer line at the terminal's width, which is
why every line here is shorter. (The bytes a program writes are compared
where standard output is a file or a pipe: the other suites.)"""

import fcntl
import os
import re
import struct
import termios
import threading
import tty

import pytest

from expected import (POINT_FAILURE_AT, USAGE, at, batch_line_mm, conversion_output_mm,
                      point_failure_report)
from tool import ABSENT, UNCHANGED, Case, assert_case, cases

OLD = b"echo old\r\n"
A4 = ["210.0000", "297.0000"]
ROWS, COLUMNS = 24, 80
CURSOR_SHOWN_AND_HIDDEN = re.compile(rb"\x1b\[\?25[hl]")
# Once a run has ended, its terminal must be read to its end within this
# many seconds: a process that still holds it open would hold the test.
READ_LIMIT = 20

CASES = [
    Case("conversion on a console", args=A4, stdout=conversion_output_mm(210, 297),
         konv=batch_line_mm(210, 297)),
    Case("usage line on a console", args=[], stdout=USAGE, konv=ABSENT),
    Case("point failure report on a console", args=["757584509.0000", "297.0000"],
         before=OLD, stdout=point_failure_report(), status=217, konv=UNCHANGED,
         then=at(POINT_FAILURE_AT)),
]

# The report of a stack overflow, after which the frame walk would go on
# for as long as the stack: a console takes the origin and nine frame lines.
OVERFLOW_ON_A_CONSOLE = re.compile(
    rb"An unhandled exception occurred at 0x([0-9A-F]{8}) :\r\n"
    rb"Unknown Run-Time error : 202\r\n  0x\1\r\n(?:  0x[0-9A-F]{8}\r\n){9}\r\n\Z")


def terminal():
    """A new pseudo-terminal, raw and ROWS by COLUMNS: (master, slave)."""
    master, slave = os.openpty()
    tty.setraw(slave)
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    return master, slave


class Screen:
    """Reads a terminal's master side while a run goes on, so that no write
    of Wine's console waits for room on the terminal."""

    def __init__(self, master):
        self.master, self.seen = master, b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:  # the terminal's other side is closed: all is read
                return
            if not chunk:
                return
            self.seen += chunk

    def shown(self):
        """What the terminal shows, once every other side of it is closed."""
        self.reader.join(READ_LIMIT)
        if self.reader.is_alive():
            raise RuntimeError(f"the terminal was still open {READ_LIMIT} s after the run")
        return CURSOR_SHOWN_AND_HIDDEN.sub(b"", self.seen)


def on_a_console(runner):
    """runner.run with every standard handle on a new terminal; the
    Result's stdout is what the terminal shows."""
    def run(**run_args):
        master, slave = terminal()
        try:
            screen = Screen(master)
            run_args.update(output=slave, stdin=slave, stderr=slave)
            result = runner.run(**run_args)
            os.close(slave)
            slave = -1
            result.stdout = screen.shown()
            return result
        finally:
            if slave >= 0:
                os.close(slave)
            os.close(master)
    return run


@pytest.fixture(scope="module", autouse=True)
def wine_services(runner):
    """The first program of a Wine server starts Wine's own services, which
    keep its standard handles for as long as the server runs; started from
    a terminal, they would hold it open. A run to files starts them first."""
    runner.run(args=[])


@pytest.mark.parametrize("case", cases(CASES))
def test_console(runner, case):
    assert_case(runner, case, run=on_a_console(runner))


def test_frame_lines_on_a_console(runner, driver):
    result = on_a_console(runner)(args=["recurse"], program=driver)
    assert result.status == 217
    assert OVERFLOW_ON_A_CONSOLE.match(result.stdout), result.stdout
