"""How many pages of zero-filled data a conversion run of the freestanding
Linux build writes: each costs the run a page fault, and the layout keeps
them to two, the page of the variables and the first page of the heap. The
run is held where it writes konv.bat, which is a full FIFO here, so that
the kernel's count of the program's resident data pages can be read while
it runs; by then it has written both report lines, split its arguments
and opened the batch file, whose path is on the heap."""

import os
import subprocess
import tempfile
import time

import pytest

BINARY = os.environ.get("MKKONV_BINARY", "")
PAGE_KIB = 4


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


def _wait_blocked(process, stdout_path):
    """Until the program sleeps after writing its report: in the write to the full FIFO."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if process.poll() is not None:
            pytest.fail(f"the run ended before it wrote konv.bat: status {process.returncode}")
        with open(stdout_path, "rb") as report:
            lines = report.read().count(b"\r\n")
        with open(f"/proc/{process.pid}/stat") as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
        if lines == 2 and state == "S":
            return
        time.sleep(0.01)
    pytest.fail("the run did not reach the write of konv.bat")


def test_a_conversion_run_writes_two_pages_of_data():
    with tempfile.TemporaryDirectory() as prefix:
        dokwan = os.path.join(prefix, "drive_c", "dokwan")
        os.makedirs(dokwan)
        fifo = os.path.join(dokwan, "konv.bat")
        os.mkfifo(fifo)
        # A reader, so that the open succeeds, and the FIFO filled up, so
        # that the write waits until the reader takes some.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        filler = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        try:
            while True:
                os.write(filler, b"\0" * 4096)
        except BlockingIOError:
            pass
        stdout_path = os.path.join(prefix, "stdout")
        with open(stdout_path, "wb") as stdout:
            process = subprocess.Popen([BINARY, "210.0000", "297.0000"], stdout=stdout,
                                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                       env={"WINEPREFIX": prefix})
        try:
            _wait_blocked(process, stdout_path)
            mappings = _data_mappings(process.pid)
        finally:
            # Emptying the FIFO lets the write go on.
            while process.poll() is None:
                try:
                    os.read(reader, 65536)
                except BlockingIOError:
                    time.sleep(0.01)
            os.close(filler)
            os.close(reader)
        data = [row for row in mappings if row[0] == "[data]"]
        assert len(data) == 1, f"no zero-filled data mapping behind the program: {mappings}"
        assert data[0][2] == 2 * PAGE_KIB, f"resident data pages: {data[0][2] // PAGE_KIB}"
