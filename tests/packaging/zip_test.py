"""The Windows ZIP as cpack makes it: the tool and README.txt and nothing
else, dated from the last commit; README.txt is plain text with CR LF line
ends, written for Windows users; the packaged tool is the build's,
stripped, and converts A4 under Wine."""

import os
import pathlib
import re
import subprocess
import zipfile

import pytest

import a4_run
from package_dates import expected_date, zip_entry_dates, zip_time
from package_names import zip_path


def folder(options):
    return f"mkkonv-{options.package_version}-win32"


@pytest.fixture
def unpacked(unpack, options):
    return unpack(zip_path(options))


def readme(unpacked, options):
    return (unpacked.root / folder(options) / "README.txt").read_bytes()


def test_file_name_list_and_modes(options):
    assert sorted(path.name for path in options.package_dir.iterdir() if path.is_file()) == \
        [f"mkkonv-{options.package_version}-win32.zip"]
    # The package is made under umask 077 (test packaging.package): the
    # modes are the packaging's own. No folder has an entry of its own.
    with zipfile.ZipFile(zip_path(options)) as archive:
        modes = {info.filename: info.external_attr >> 16 for info in archive.infolist()}
    assert modes == {f"{folder(options)}/README.txt": 0o100644,
                     f"{folder(options)}/mkkonv.exe": 0o100755}


def test_every_entry_is_dated_from_the_last_commit(options):
    date = expected_date(options.source_dir)
    assert zip_entry_dates(zip_path(options)) == {
        f"{folder(options)}/{name}": (date, zip_time(date))
        for name in ("README.txt", "mkkonv.exe")}


def test_readme_lines_end_in_cr_lf(unpacked, options):
    text = readme(unpacked, options)
    assert text.endswith(b"\r\n")
    lines = text[:-2].split(b"\r\n")
    # No lone CR or LF, no tab, backspace or escape sequence: printable
    # ASCII only, and no line wider than a console.
    bad = [line for line in lines if not re.fullmatch(rb"[\x20-\x7e]{0,80}", line)]
    assert bad == []


def test_readme_is_for_windows_users(unpacked, options):
    text = readme(unpacked, options).decode("ascii")
    # How to prepare and make a run in the command prompt, and where the
    # interpreter that konv.bat starts must be.
    for needed in ["md c:\\dokwan", "mkkonv 210.0000 297.0000", "echo %ERRORLEVEL%",
                   "c:\\program files\\gs\\gs8.00\\bin\\gswin32.exe"]:
        assert needed in text
    # Nothing of a Linux shell, the build tree or the developers' tools.
    for foreign in [r"~/", r"\$ ", r"build/", r"\bnm\b", r"WINEPREFIX", r"\.wine"]:
        assert not re.search(foreign, text), foreign


def test_readme_names_every_message_of_the_manual_page(unpacked, options):
    # Each message of the page's list (the line after .TP) that the Windows
    # program can give: the others come from the Linux program's limits
    # and named pipes.
    linux_only = {"Too many open files", "Unknown Run-Time error : 202",
                  "Unknown Run-Time error : 233"}
    text = readme(unpacked, options).decode("ascii")
    source = (options.source_dir / "docs/mkkonv.1").read_text(encoding="ascii")
    diagnostics = source[source.index(".SH DIAGNOSTICS"):source.index(".SH THE BATCH FILE")]
    lines = diagnostics.splitlines()
    messages = {line[3:] for before, line in zip(lines, lines[1:])
                if before == ".TP" and line.startswith(".B ")}
    assert linux_only < messages
    windows = sorted(messages - linux_only)
    assert len(windows) >= 7
    assert [m for m in windows if m not in text] == []


def test_tool_is_the_build_stripped(unpacked, stripped):
    assert unpacked.binary.read_bytes() == stripped()


def test_packaged_tool_converts_a4_under_wine(unpacked, tmp_path):
    dokwan = pathlib.Path(os.environ["WINEPREFIX"]) / "drive_c/dokwan"
    dokwan.mkdir(parents=True, exist_ok=True)
    batch = dokwan / "konv.bat"
    batch.unlink(missing_ok=True)
    output, errors = tmp_path / "stdout", tmp_path / "stderr"
    try:
        # Both outputs to files: the Wine server that the run may start would
        # hold a pipe open long after the tool has ended.
        with open(output, "wb") as stdout, open(errors, "wb") as stderr:
            status = subprocess.run(["wine", str(unpacked.binary), *a4_run.ARGS],
                                    stdin=subprocess.DEVNULL, stdout=stdout,
                                    stderr=stderr, timeout=120).returncode
        assert (output.read_bytes(), errors.read_bytes(), status) == (a4_run.STDOUT, b"", 0)
        assert batch.read_bytes() == a4_run.BATCH_LINE
    finally:
        batch.unlink(missing_ok=True)
