"""The Windows ZIP as cpack makes it: the tool and README.txt and nothing
else; README.txt is the manual page as plain text with CR LF line ends;
the packaged tool is the build's, stripped, and converts A4 under Wine."""

import os
import pathlib
import re
import subprocess
import zipfile

import a4_run


def folder(options):
    return f"mkkonv-{options.package_version}-win32"


def readme(unpacked, options):
    return (unpacked.root / folder(options) / "README.txt").read_bytes()


def test_file_name_and_list(options):
    assert options.package.name == f"mkkonv-{options.package_version}-win32.zip"
    with zipfile.ZipFile(options.package) as archive:
        names = sorted(archive.namelist())
    assert names == [f"{folder(options)}/README.txt", f"{folder(options)}/mkkonv.exe"]


def test_readme_lines_end_in_cr_lf(unpacked, options):
    text = readme(unpacked, options)
    assert text.endswith(b"\r\n")
    lines = text[:-2].split(b"\r\n")
    # No lone CR or LF, no tab, backspace or escape sequence: printable
    # ASCII only, and no line wider than a console.
    bad = [line for line in lines if not re.fullmatch(rb"[\x20-\x7e]{0,80}", line)]
    assert bad == []


def test_readme_is_the_manual_page(unpacked, options):
    lines = readme(unpacked, options).decode("ascii").split("\r\n")
    source = (options.source_dir / "docs/mkkonv.1").read_text(encoding="ascii")
    headings = [line[4:].strip('"') for line in source.splitlines()
                if line.startswith(".SH ")]
    assert [line for line in lines if line in headings] == headings
    assert "       mkkonv.exe width height" in lines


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
