"""What stands in konv.bat's place decides the open's outcome: a folder
named konv.bat gives "Access denied" (code 5) and stays a folder; a missing
c:\\dokwan gives "Invalid filename" (code 3) and nothing is created. Both
are reported after the two report lines, from the open's check in the batch
writer, with exit status 217. On Linux a FIFO may stand there too: one that
nobody reads fails the open at once with the Windows code of a pipe without
a process on the other end (233, no message of its own), instead of waiting
for a reader; one with a reader gets the batch line. The folder and the
file may stand there in other cases than the tool writes them: both builds
find them as Wine does (tests/clients/two_builds_test.py holds the two
builds against each other on one prefix).
"""

import contextlib
import dataclasses
import os
import shutil

import pytest

from expected import (BATCH_FAILURE_FRAMES, BATCH_OPEN_FAILURE_AT, SUFFIX, at, batch_line_mm,
                      conversion_output, conversion_output_mm, report)
from listing_order import make_beside, remove
from tool import ABSENT, FIFO, KONV_FOLDER, NO_DOKWAN, Case, assert_case, cases

ARGS = [b"-1" + SUFFIX, b"12" + SUFFIX]
LINES = conversion_output(b"-1", b"12", -3, 34)
# Every failed open names the same point: the check right after it.
AT_OPEN = at(BATCH_OPEN_FAILURE_AT)

CASES = [
    Case("a folder named konv.bat", args=ARGS, before=KONV_FOLDER, konv=KONV_FOLDER,
         stdout=LINES + report(b"Access denied", BATCH_FAILURE_FRAMES), status=217,
         then=AT_OPEN),
    Case("no folder c:\\dokwan", args=ARGS, before=NO_DOKWAN, konv=ABSENT,
         stdout=LINES + report(b"Invalid filename", BATCH_FAILURE_FRAMES), status=217,
         then=AT_OPEN),
]


@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)


A4 = ["210.0000", "297.0000"]
A4_LINES = conversion_output_mm(210, 297)

# A run that waits for a reader waits for ever; one that does not ends in
# milliseconds.
NO_WAIT = 5

ONLY_LINUX_FIFO = "a FIFO at a file name is a Linux thing"
UNREAD_FIFO = Case("a FIFO that nobody reads", args=A4, konv=FIFO,
                   stdout=A4_LINES + report(b"Unknown Run-Time error : 233", BATCH_FAILURE_FRAMES),
                   status=217,
                   then=AT_OPEN, targets=("linux",), why=ONLY_LINUX_FIFO)
# The open follows a symbolic link, and so does the look at what it met.
LINKED_UNREAD_FIFO = dataclasses.replace(UNREAD_FIFO, name="a link to a FIFO that nobody reads")
READ_FIFO = Case("a FIFO with a reader", args=A4, konv=FIFO, stdout=A4_LINES,
                 targets=("linux",), why=ONLY_LINUX_FIFO)
FIFO_CASES = [UNREAD_FIFO, LINKED_UNREAD_FIFO, READ_FIFO]


def fifo_at_konv_bat(received, through_link=False):
    """An `around` for runner.run: a FIFO in konv.bat's place, or a link
    there to a FIFO beside the prefix, read by this test when `received` is
    a list, which then gets the bytes that arrived."""
    @contextlib.contextmanager
    def around(drive_c, scratch):
        path = os.path.join(drive_c, "dokwan", "konv.bat")
        if through_link:
            target = os.path.join(scratch, "fifo")
            os.mkfifo(target)
            os.symlink(target, path)
        else:
            os.mkfifo(path)
        if received is None:
            yield
            return
        reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        try:
            yield
            # The run is over: its bytes wait in the FIFO, then the end.
            while chunk := os.read(reader, 65536):
                received.append(chunk)
        finally:
            os.close(reader)
    return around


@pytest.mark.parametrize("case", cases(FIFO_CASES))
def test_fifo(runner, case):
    received = [] if case is READ_FIFO else None
    around = fifo_at_konv_bat(received, through_link=case is LINKED_UNREAD_FIFO)
    assert_case(runner, case, around=around, timeout=NO_WAIT)
    if received is not None:
        assert b"".join(received) == batch_line_mm(210, 297)


# c:\dokwan and konv.bat on disk in other cases than the tool writes them.
# Both builds find a name as Wine does: the name as written when it can be
# opened so, or else the first entry of its folder, in the folder's own
# order, that equals it ignoring case, the name as written included; a new
# file gets the name as the tool writes it.
OLD = b"old content\r\n"
A4_LINE = batch_line_mm(210, 297)


def other_cases(folders, files, seen):
    """An `around` for runner.run: c:\\dokwan replaced by the folders
    `folders` (names of it in other cases, made in this order), the first of
    them holding the files `files` (names, each with OLD in it, made in this
    order). `seen` gets, once the run is over, the folders in drive_c's own
    order ("listed") and each folder's entries in its own order, each with
    its content ("entries": {folder: [(name, content)]})."""
    @contextlib.contextmanager
    def around(drive_c, scratch):
        os.rmdir(os.path.join(drive_c, "dokwan"))
        made = [os.path.join(drive_c, folder) for folder in folders]
        try:
            for path in made:
                os.mkdir(path)
            for name in files:
                with open(os.path.join(made[0], name), "wb") as f:
                    f.write(OLD)
            yield
            seen["listed"] = [name for name in os.listdir(drive_c) if name in folders]
            seen["entries"] = {}
            for folder, path in zip(folders, made):
                entries = seen["entries"][folder] = []
                for name in os.listdir(path):
                    with open(os.path.join(path, name), "rb") as f:
                        entries.append((name, f.read()))
        finally:
            for path in made:
                shutil.rmtree(path, ignore_errors=True)
            os.makedirs(os.path.join(drive_c, "dokwan"), exist_ok=True)
    return around


def first_listed(names, wanted):
    return next(name for name in names if name.lower() == wanted)


# (name, folders, files, which file gets the batch line: a name, or
# FIRST_LISTED for the first of the folder's entries that matches).
FIRST_LISTED = None
CASE_TABLE = [
    ("a folder Dokwan gets a new konv.bat", ["Dokwan"], [], "konv.bat"),
    ("Dokwan\\KONV.BAT is rewritten", ["Dokwan"], ["KONV.BAT"], "KONV.BAT"),
    ("dokwan\\Konv.Bat is rewritten", ["dokwan"], ["Konv.Bat"], "Konv.Bat"),
    ("the exact name wins over other cases", ["dokwan"], ["KONV.BAT", "konv.bat", "Konv.bat"],
     "konv.bat"),
    ("of several cases the first listed", ["DokWan"], ["KONV.BAT", "Konv.Bat", "kONV.bat"],
     FIRST_LISTED),
    ("of several folders the first listed", ["DOKWAN", "Dokwan", "dokWAN"], [], "konv.bat"),
]


@pytest.mark.parametrize("folders, files, written", [row[1:] for row in CASE_TABLE],
                         ids=[row[0] for row in CASE_TABLE])
def test_names_in_other_cases(runner, folders, files, written):
    seen = {}
    result = runner.run(args=A4, around=other_cases(folders, files, seen))
    assert (result.stdout, result.status) == (A4_LINES, 0)
    # The folder the run found: the exact one, or else the first listed of
    # those that match; the others stay empty.
    entries = seen["entries"]
    found = "dokwan" if "dokwan" in folders else seen["listed"][0]
    if written is FIRST_LISTED:
        written = first_listed([name for name, _ in entries[found]], "konv.bat")
    expected = [(name, A4_LINE if name == written else OLD) for name in files]
    if written not in files:
        expected.append((written, A4_LINE))
    assert sorted(entries[found]) == sorted(expected)
    assert all(entries[folder] == [] for folder in folders if folder != found)


# The name as written that cannot be opened (a link into a missing folder,
# a loop of links) is one of the entries that match it: another case of it
# listed before it is taken, and the link is left alone.
UNOPENABLE_TABLE = [
    ("konv.bat a link into a missing folder, another case listed before it", "konv.bat",
     "missing/target"),
    ("konv.bat a loop of links, another case listed before it", "konv.bat", None),
    ("dokwan a link into a missing folder, another case listed before it", "dokwan",
     "missing/target"),
]


@pytest.mark.parametrize("exact, leads_to", [row[1:] for row in UNOPENABLE_TABLE],
                         ids=[row[0] for row in UNOPENABLE_TABLE])
def test_a_name_that_cannot_be_opened_as_written(runner, exact, leads_to):
    seen = {}

    @contextlib.contextmanager
    def around(drive_c, scratch):
        dokwan = os.path.join(drive_c, "dokwan")
        if exact == "dokwan":
            where, make_other = drive_c, os.mkdir
        else:
            os.mkdir(dokwan)
            where = dokwan

            def make_other(path):
                with open(path, "wb") as f:
                    f.write(OLD)
        to = os.path.join(scratch, leads_to) if leads_to else exact  # else a loop
        other, _ = make_beside(where, exact, lambda path: os.symlink(to, path), make_other, True)
        written = os.path.join(where, other, "konv.bat") if exact == "dokwan" else \
            os.path.join(where, other)
        try:
            yield
            if os.path.exists(written):
                with open(written, "rb") as f:
                    seen["written"] = f.read()
            seen["link kept"] = os.readlink(os.path.join(where, exact)) == to
            seen["target made"] = os.path.lexists(os.path.join(scratch, "missing"))
        finally:
            for name in (exact, other):
                remove(os.path.join(where, name))
            os.makedirs(dokwan, exist_ok=True)

    result = runner.run(args=A4, before=NO_DOKWAN, around=around)
    assert (result.stdout, result.status) == (A4_LINES, 0)
    assert seen == {"written": A4_LINE, "link kept": True, "target made": False}
