"""Both builds on one Wine prefix, one after the other, in the same
surroundings: c:\\dokwan and konv.bat in other cases, links that lead
somewhere, links to nothing and loops of links, each of them beside a name
in another case listed before or after it, folders that may not be listed
or written, a device, and FIFOs. The Linux build (build/linux/bin/mkkonv of
this checkout, or $MKKONV_LINUX_TOOL) and the Windows build under Wine must
end the same way: the same entry written with the same bytes and every
other left as it was, or the same report (addresses aside, since the
binaries differ) and status. Each row says how; where the two builds end
otherwise, or agree where Windows would not, the row says why: there Wine
differs from Windows.

Rows that need a user whom modes stop run both builds as the user nobody,
on a prefix of that user's own, and are skipped, with the reason, where
rights cannot be dropped.
"""

import contextlib
import dataclasses
import os
import shutil
import stat
import subprocess
import tempfile
from typing import Callable, Optional

import pytest

from expected import batch_line_mm, conversion_output_mm, lines_then_report
from listing_order import make_beside, remove
from tool import NO_DOKWAN, LinuxRunner, match_output, wine_env
from unprivileged import (Skip, chown_tree, copy_program, dropping_command, stop_wine_server,
                          wine_as_user)

LINUX_TOOL = os.environ.get("MKKONV_LINUX_TOOL") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "linux", "bin", "mkkonv")

A4 = ["210.0000", "297.0000"]
A4_LINES = conversion_output_mm(210, 297)
LINE = batch_line_mm(210, 297)
OLD = b"old content\r\n"

# Where the two builds part: Wine answers a link that leads into a missing
# folder with ERROR_FILE_NOT_FOUND (2); Windows follows the link and finds
# the folder missing, ERROR_PATH_NOT_FOUND (3), as the Linux build does.
DANGLING = ("Wine says File not found for a link into a missing folder; Windows, like the "
            "Linux build, says the path is not found")


# --- making the surroundings -------------------------------------------------

def folder(place, path):
    os.mkdir(path)


def file(place, path):
    with open(path, "wb") as f:
        f.write(OLD)


def fifo(place, path):
    os.mkfifo(path)


def link(target):
    """A maker of a symbolic link to `target`: a name under elsewhere/, an
    absolute path, or a name beside the link (a loop, when its own)."""
    return lambda place, path: os.symlink(place.target(target), path)


class Place:
    """The surroundings of one run: drive C of the prefix, and a folder
    elsewhere for what links lead to. Names are relative to drive C, or
    start with elsewhere/. `chosen` keeps the pairs that listing_order
    made, so that the second build's run makes the same."""

    def __init__(self, drive_c, elsewhere, chosen):
        self.drive_c, self.elsewhere, self.chosen = drive_c, elsewhere, chosen
        self.names = {}    # what the making chose: "other", "first"
        self.readers = []  # FIFOs held open for reading by this test
        self.modes = []    # entries whose mode was changed

    def path(self, name):
        if name == "elsewhere" or name.startswith("elsewhere/"):
            return os.path.join(self.elsewhere, name[len("elsewhere/"):])
        return os.path.join(self.drive_c, name)

    def target(self, target):
        return self.path(target) if target.startswith("elsewhere/") else target

    def make(self, name, maker):
        maker(self, self.path(name))
        return self

    def beside(self, where, exact, make_exact, make_other, other_first):
        """`exact` in the folder `where`, and another case of it listed
        before it or after it; names["other"] is the other one."""
        def maker(make):
            return lambda path: make(self, path)
        key = (where, exact)
        self.chosen[key] = make_beside(self.path(where), exact, maker(make_exact),
                                       maker(make_other), other_first, self.chosen.get(key))
        self.names["other"] = self.chosen[key][0]
        return self

    def first_listed(self, where, name):
        """names["first"]: the first entry of `where` that equals `name`
        ignoring case."""
        self.names["first"] = next(entry for entry in os.listdir(self.path(where))
                                   if entry.lower() == name)
        return self

    def mode(self, name, mode):
        os.chmod(self.path(name), mode)
        self.modes.append(self.path(name))
        return self

    def reader(self, name):
        self.readers.append(os.open(self.path(name), os.O_RDONLY | os.O_NONBLOCK))
        return self

    def received(self):
        got = b""
        for reader in self.readers:
            while chunk := os.read(reader, 65536):
                got += chunk
        return got

    def clean(self):
        for reader in self.readers:
            os.close(reader)
        for path in [self.drive_c] + self.modes:
            if os.path.lexists(path) and not os.path.islink(path):
                os.chmod(path, 0o755)
        for entry in os.listdir(self.drive_c):
            if entry.lower() == "dokwan":
                remove(os.path.join(self.drive_c, entry))
        for entry in os.listdir(self.elsewhere):
            remove(os.path.join(self.elsewhere, entry))


def snapshot(place):
    """Every entry a run may touch, {name: what}: those of drive C named
    dokwan in any case, what they hold, and what lies elsewhere. `what` is
    ("file", content, mode), ("folder",), ("link", target) or ("fifo",)."""
    seen = {}

    def look(path, name, depth):
        st = os.lstat(path)
        if stat.S_ISLNK(st.st_mode):
            seen[name] = ("link", os.readlink(path))
        elif stat.S_ISDIR(st.st_mode):
            seen[name] = ("folder",)
            for entry in (os.listdir(path) if depth else []):
                look(os.path.join(path, entry), f"{name}/{entry}", depth - 1)
        elif stat.S_ISFIFO(st.st_mode):
            seen[name] = ("fifo",)
        else:
            with open(path, "rb") as f:
                seen[name] = ("file", f.read(), oct(stat.S_IMODE(st.st_mode)))

    for entry in os.listdir(place.drive_c):
        if entry.lower() == "dokwan":
            look(os.path.join(place.drive_c, entry), entry, 1)
    for entry in os.listdir(place.elsewhere):
        look(os.path.join(place.elsewhere, entry), f"elsewhere/{entry}", 1)
    return seen


# --- the table ---------------------------------------------------------------

@dataclasses.dataclass
class Ends:
    """How a run ends: `writes`, the entry that gets the line (str.format
    takes Place.names), every other left as it was; `message`, the report's,
    with status 217, and nothing changed; `receives`, the FIFO's reader gets
    the line. All empty: status 0, nothing written."""
    writes: Optional[str] = None
    message: Optional[bytes] = None
    receives: bool = False


@dataclasses.dataclass
class Row:
    name: str
    make: Callable
    ends: Ends
    wine: Optional[Ends] = None  # where the Windows build under Wine ends otherwise
    why: str = ""                # how Wine differs from Windows here
    user: bool = False           # both builds run as USER


def konv(maker):
    """c:\\dokwan, with `maker` making konv.bat."""
    return lambda p: p.make("dokwan", folder).make("dokwan/konv.bat", maker)


def beside_konv(make_exact, other_first):
    return lambda p: p.make("dokwan", folder).beside("dokwan", "konv.bat", make_exact, file,
                                                     other_first)


def beside_dokwan(make_exact, other_first):
    return lambda p: p.beside("", "dokwan", make_exact, folder, other_first)


INVALID_FILENAME = Ends(message=b"Invalid filename")
ACCESS_DENIED = Ends(message=b"Access denied")
FILE_NOT_FOUND = Ends(message=b"File not found")
# A link to nothing leads here; a link into a missing folder there.
NOTHING = "elsewhere/target"
NOTHING_IN_A_MISSING_FOLDER = "elsewhere/missing/target"

ROWS = [
    # The folder and the file in other cases.
    Row("Dokwan, a new konv.bat", lambda p: p.make("Dokwan", folder),
        Ends(writes="Dokwan/konv.bat")),
    Row("DOKWAN\\KONV.BAT", lambda p: p.make("DOKWAN", folder).make("DOKWAN/KONV.BAT", file),
        Ends(writes="DOKWAN/KONV.BAT")),
    Row("three cases of konv.bat, none exact",
        lambda p: p.make("Dokwan", folder).make("Dokwan/KONV.BAT", file)
        .make("Dokwan/Konv.Bat", file).make("Dokwan/kONV.bat", file)
        .first_listed("Dokwan", "konv.bat"),
        Ends(writes="Dokwan/{first}")),
    Row("konv.bat in Dokwan, another case listed before it",
        lambda p: p.make("Dokwan", folder).beside("Dokwan", "konv.bat", file, file, True),
        Ends(writes="Dokwan/konv.bat")),
    Row("no dokwan", lambda p: None, INVALID_FILENAME),
    Row("a file Dokwan", lambda p: p.make("Dokwan", file), INVALID_FILENAME),
    Row("a folder KONV.BAT", lambda p: p.make("dokwan", folder).make("dokwan/KONV.BAT", folder),
        ACCESS_DENIED),
    # Links that lead somewhere.
    Row("konv.bat a link to a file", lambda p: p.make("elsewhere/target", file)
        .make("dokwan", folder).make("dokwan/konv.bat", link("elsewhere/target")),
        Ends(writes="elsewhere/target")),
    Row("Dokwan a link to a folder", lambda p: p.make("elsewhere/folder", folder)
        .make("Dokwan", link("elsewhere/folder")), Ends(writes="elsewhere/folder/konv.bat")),
    # Links to nothing and loops, alone.
    Row("konv.bat a link to nothing", konv(link(NOTHING)), Ends(writes=NOTHING)),
    Row("konv.bat a link into a missing folder", konv(link(NOTHING_IN_A_MISSING_FOLDER)),
        INVALID_FILENAME, wine=FILE_NOT_FOUND, why=DANGLING),
    Row("dokwan a link to nothing", lambda p: p.make("dokwan", link(NOTHING)),
        INVALID_FILENAME, wine=FILE_NOT_FOUND, why=DANGLING),
    Row("konv.bat a loop of links", konv(link("konv.bat")),
        Ends(message=b"Unknown Run-Time error : 1921")),
    # The name as written cannot be opened: the first entry listed that
    # matches it ignoring case is taken, itself included.
    Row("konv.bat a link to nothing, another case listed before it",
        beside_konv(link(NOTHING), True), Ends(writes="dokwan/{other}")),
    Row("konv.bat a link to nothing listed before another case",
        beside_konv(link(NOTHING), False), Ends(writes=NOTHING)),
    Row("konv.bat a link into a missing folder, another case listed before it",
        beside_konv(link(NOTHING_IN_A_MISSING_FOLDER), True), Ends(writes="dokwan/{other}")),
    Row("konv.bat a loop of links, another case listed before it",
        beside_konv(link("konv.bat"), True), Ends(writes="dokwan/{other}")),
    Row("dokwan a link to nothing, another case listed before it",
        beside_dokwan(link(NOTHING), True), Ends(writes="{other}/konv.bat")),
    Row("dokwan a link to nothing listed before another case",
        beside_dokwan(link(NOTHING), False), INVALID_FILENAME, wine=FILE_NOT_FOUND, why=DANGLING),
    Row("dokwan a loop of links, another case listed before it",
        beside_dokwan(link("dokwan"), True), Ends(writes="{other}/konv.bat")),
    # Devices and FIFOs.
    Row("konv.bat a link to /dev/null", konv(link("/dev/null")), Ends()),
    Row("konv.bat a link to /dev/full", konv(link("/dev/full")), Ends(message=b"Disk Full")),
    Row("konv.bat a FIFO with a reader", lambda p: konv(fifo)(p).reader("dokwan/konv.bat"),
        Ends(receives=True)),
    Row("konv.bat a FIFO without a reader", konv(fifo),
        Ends(message=b"Unknown Run-Time error : 233"), wine=Ends(),
        why="Wine opens a FIFO read-write and non-blocking, so it is its own reader: the "
            "write succeeds and the line is lost"),
    # Modes.
    Row("a read-only konv.bat, as root", lambda p: konv(file)(p).mode("dokwan/konv.bat", 0o444),
        Ends(writes="dokwan/konv.bat"),
        why="Windows refuses a read-only file; as root, Linux and Wine write over it"),
    Row("a read-only konv.bat", lambda p: konv(file)(p).mode("dokwan/konv.bat", 0o444),
        ACCESS_DENIED, user=True),
    Row("dokwan without write permission", lambda p: p.make("dokwan", folder).mode("dokwan", 0o555),
        ACCESS_DENIED, user=True),
    Row("dokwan of mode 0311 holding only KONV.BAT",
        lambda p: p.make("dokwan", folder).make("dokwan/KONV.BAT", file).mode("dokwan", 0o311),
        ACCESS_DENIED, user=True),
    Row("dokwan of mode 0311, empty", lambda p: p.make("dokwan", folder).mode("dokwan", 0o311),
        ACCESS_DENIED, user=True),
    Row("dokwan of mode 0311 holding konv.bat",
        lambda p: konv(file)(p).mode("dokwan", 0o311), Ends(writes="dokwan/konv.bat"), user=True),
    Row("drive_c of mode 0311 holding only Dokwan",
        lambda p: p.make("Dokwan", folder).mode("", 0o311), ACCESS_DENIED, user=True),
]


# --- the runs ----------------------------------------------------------------

@dataclasses.dataclass
class Build:
    name: str
    runner: object
    run: dict  # runner.run's further keywords


@pytest.fixture(scope="module")
def elsewhere():
    with tempfile.TemporaryDirectory(prefix="mkkonv-elsewhere-") as folder:
        os.chmod(folder, 0o755)
        yield folder


@pytest.fixture(scope="module")
def linux_tool():
    tool = os.path.abspath(LINUX_TOOL)
    if not os.access(tool, os.X_OK):
        pytest.fail(f"the Linux build is missing: {tool} (build the linux preset first, as "
                    "scripts/test does, or give its path in MKKONV_LINUX_TOOL)", pytrace=False)
    return tool


@pytest.fixture(scope="module")
def as_root(runner, linux_tool):
    """The two builds on the prefix that the Windows tests share."""
    return (Build("linux", LinuxRunner(linux_tool), {"prefix": runner.prefix}),
            Build("win32", runner, {}), None)


@pytest.fixture(scope="module")
def as_user(runner, linux_tool):
    """The two builds as USER, on a prefix of USER's own, with a Wine
    server started for it once."""
    try:
        drop, uid, gid = dropping_command()
    except Skip as reason:
        pytest.skip(str(reason))
    base = tempfile.mkdtemp(prefix="mkkonv-two-builds-")
    env = {}
    try:
        os.chmod(base, 0o755)
        wine, env = wine_as_user(runner, base, uid, gid)
        prefix = env["WINEPREFIX"]
        server_env = dict(wine_env(prefix), **env)
        subprocess.run(drop + ["wineserver", "-p"], env=server_env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        dropped = {"wrap_argv": lambda argv: drop + argv, "env": env}
        yield (Build("linux", LinuxRunner(copy_program(linux_tool, base)),
                     dict(dropped, prefix=prefix)),
               Build("win32", wine, dropped), (uid, gid))
    finally:
        if env:
            stop_wine_server(drop, env)
        shutil.rmtree(base, ignore_errors=True)


def run_build(build, row, elsewhere, chosen, owner):
    """Runs one build in the row's surroundings; returns its Result, the
    snapshots before and after, the FIFO's bytes and Place.names."""
    seen = {}

    @contextlib.contextmanager
    def around(drive_c, scratch):
        place = Place(drive_c, elsewhere, chosen)
        try:
            if owner:
                # The user reaches the run's files and owns what it changes.
                for path in (scratch, os.path.dirname(drive_c)):
                    os.chmod(path, 0o755)
            row.make(place)
            if owner:
                for entry in os.listdir(drive_c):
                    if entry.lower() == "dokwan":
                        chown_tree(os.path.join(drive_c, entry), *owner)
                chown_tree(elsewhere, *owner)
            seen["before"] = snapshot(place)
            yield
            seen["received"] = place.received()
            seen["after"] = snapshot(place)
            seen["names"] = place.names
        finally:
            place.clean()

    result = build.runner.run(args=A4, before=NO_DOKWAN, around=around, **build.run)
    return result, seen


def problems_of(build, ends, result, seen):
    """How the run did not end as `ends` says."""
    problems = []
    if ends.message is None:
        stdout, status = A4_LINES, 0
    else:
        stdout, status = lines_then_report(A4_LINES, ends.message), 217
    if match_output(stdout, result.stdout) is None:
        problems.append(f"standard output {result.stdout!r}")
    if (result.status, result.stderr) != (status, b""):
        problems.append(f"status {result.status} (expected {status}), standard error "
                        f"{result.stderr!r}")
    expected = dict(seen["before"])
    if ends.writes is not None:
        name = ends.writes.format(**seen["names"])
        mask = os.umask(0)
        os.umask(mask)
        mode = expected[name][2] if name in expected else oct(0o666 & ~mask)
        expected[name] = ("file", LINE, mode)
    if seen["after"] != expected:
        changed = {name: seen["after"].get(name) for name in set(expected) | set(seen["after"])
                   if seen["after"].get(name) != expected.get(name)}
        problems.append(f"entries {changed} (expected "
                        f"{ {name: expected.get(name) for name in changed} })")
    if seen["received"] != (LINE if ends.receives else b""):
        problems.append(f"the FIFO's reader got {seen['received']!r}")
    return [f"{build.name}: {problem}" for problem in problems]


@pytest.mark.parametrize("row", ROWS, ids=lambda row: row.name)
def test_both_builds_end_alike(request, row, elsewhere):
    linux, win32, owner = request.getfixturevalue("as_user" if row.user else "as_root")
    chosen = {}
    problems = []
    before = {}
    for build, ends in ((linux, row.ends), (win32, row.wine or row.ends)):
        result, seen = run_build(build, row, elsewhere, chosen, owner)
        problems += problems_of(build, ends, result, seen)
        before[build.name] = seen.get("before")
    if before["linux"] != before["win32"]:
        problems.append(f"the surroundings differed: {before}")
    assert not problems, "\n".join(problems + ([f"(why: {row.why})"] if row.why else []))
