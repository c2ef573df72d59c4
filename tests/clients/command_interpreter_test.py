"""konv.bat run by the command interpreter of the Windows prefix.

mkkonv.exe writes c:\\dokwan\\konv.bat; then `wine cmd /c c:\\dokwan\\konv.bat`
runs it. In the prefix, the batch line's program word names our stand-in
gswin32.exe, placed for this test in the install folder, which records where
it was started from, its command line and the arguments its C run-time split
from it, and ends with status 42. Each row checks that the stand-in ran from
the install folder (the quoted folder name with its blank resolved), that it
received the batch line byte for byte, and that its arguments carry every
switch with the run's point values.

"""

import os
import shutil

import pytest

from expected import PROGRAM_PATH, batch_line, convert_size
from tool import _differ, run_quietly, wine_env
from windows_split import split_all_ordinary, split_program_first

pytestmark = pytest.mark.only_on("win32", reason="the command interpreter of the Wine prefix")

STANDIN_STATUS = 42

# (name, width mm, height mm, width pt, height pt)
SIZES = [
    ("A4 portrait", 210, 297, 595, 842),
    ("negative width, zero height", -100, 0, -283, 0),
    ("largest width, smallest height", 757584508, 1, 2147483645, 3),
    ("both values of 11 characters", -757584509, -757584509, -2147483648, -2147483648),
]


def install_folder(prefix):
    """drive_c/<Program Files>/gs/gs8.00/bin, taking the prefix's own
    spelling of the program folder (its file names are case-blind)."""
    drive_c = os.path.join(prefix, "drive_c")
    program_files = next((name for name in sorted(os.listdir(drive_c))
                          if name.lower() == "program files"), "Program Files")
    return os.path.join(drive_c, program_files), ("gs", "gs8.00", "bin")


class StandIn:
    """Places gswin32.exe in the install folder and takes away whatever it
    added when done."""

    def __init__(self, prefix, standin):
        self.base, self.parts = install_folder(prefix)
        self.standin = standin
        self.created = None
        self.folder = os.path.join(self.base, *self.parts)
        self.program = os.path.join(self.folder, "gswin32.exe")
        self.record = self.program + ".record"

    def __enter__(self):
        path = self.base
        for part in self.parts:
            path = os.path.join(path, part)
            if self.created is None and not os.path.exists(path):
                self.created = path
        os.makedirs(self.folder, exist_ok=True)
        shutil.copyfile(self.standin, self.program)
        return self

    def __exit__(self, *exc):
        if self.created:
            shutil.rmtree(self.created, ignore_errors=True)
        else:
            for path in (self.program, self.record):
                if os.path.exists(path):
                    os.remove(path)

    def take_record(self):
        """(module path, command line, argv) of the last start, or None."""
        if not os.path.exists(self.record):
            return None
        with open(self.record, "rb") as f:
            items = f.read().split(b"\0")
        os.remove(self.record)
        if len(items) < 3 or items[-1] != b"":
            return (b"", b"", [b"<malformed record %r>" % items])
        return items[0], items[1], items[2:-1]


def check_size(runner, standin, scratch, size, notes):
    width_pt, height_pt = size[3], size[4]
    line = batch_line(width_pt, height_pt)
    result, problems = convert_size(runner, size)
    if problems:
        return ["mkkonv.exe did not write the expected konv.bat:"] + problems

    status, stdout, stderr = run_quietly(
        ["wine", "cmd", "/c", "c:\\dokwan\\konv.bat"], scratch, wine_env(runner.prefix))
    recorded = standin.take_record()
    if recorded is None:
        return [f"gswin32.exe was not started; cmd exit status {status}, "
                f"output {stdout!r} {stderr!r}"]
    module, command_line, argv = recorded
    if status != STANDIN_STATUS:
        problems.append(f"cmd's exit status: expected {STANDIN_STATUS} (the stand-in's), "
                        f"actual {status}")
    if module.lower() != PROGRAM_PATH + b".exe":
        problems.append(f"gswin32.exe ran from {module!r}, not from {PROGRAM_PATH + b'.exe'!r}")
    if command_line != line:
        problems.append(differs("gswin32.exe's command line", line, command_line))

    # What the program receives as arguments, as Windows' C run-time splits
    # a command line: the program word resolved to the install path, then
    # every switch on its own.
    expected = [PROGRAM_PATH, b"-q", b"-dNOPAUSE", b"-dBATCH", b"-sDEVICE=pdfwrite",
                b"-dDEVICEWIDTHPOINTS=%d" % width_pt, b"-dDEVICEHEIGHTPOINTS=%d" % height_pt,
                b"-sOutputFile=c:\\dokwan\\temp.pdf", b"-c", b".setpdfwrite", b"-f",
                b"c:\\dokwan\\temp.ps"]
    if split_program_first(command_line) != expected:
        problems.append(f"the command line splits into {split_program_first(command_line)!r}, "
                        f"expected {expected!r}")
    if argv == expected:
        pass
    elif argv == split_all_ordinary(command_line):
        # Wine's C run-time reads the program name by the rules of the
        # other arguments, so \" in the program word becomes a quote and
        # the switches end up inside one quoted argument.
        notes.add("the C run-time split the program word as an ordinary argument, giving "
                  f"argv[0] {argv[0]!r} and all switches inside argv[1]; "
                  "they are checked on the command line instead")
    else:
        problems.append(f"the C run-time's argv is {argv!r}, expected {expected!r}")
    return problems


@pytest.fixture(scope="module")
def placed_standin(runner, standin):
    with StandIn(runner.prefix, standin) as placed:
        yield placed


@pytest.mark.parametrize("size", SIZES, ids=[size[0] for size in SIZES])
def test_konv_bat_starts_the_interpreter_with_its_line(runner, placed_standin, size, tmp_path):
    notes = set()
    problems = check_size(runner, placed_standin, str(tmp_path), size, notes)
    for note in sorted(notes):
        print("note: " + note)
    assert not problems, "\n".join(problems)
