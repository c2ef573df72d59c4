"""The Debian packages as cpack makes them, one for i386 and one for amd64
with the same static program: their names, their files with their modes
and owner, their control fields, that they differ only in the
architecture, the date of every entry, lintian's verdict, documents
written for users of the installed tool, the stripped tool that each holds
and that tool's A4 run from the unpacked package. The packages are made
under umask 077 (test packaging.package), so the modes and lintian's
verdict are the packaging's own."""

import gzip
import re
import subprocess

import pytest

import a4_run
from package_dates import deb_entry_dates, expected_date
from package_names import DEB_ARCHITECTURES, deb_path

FILES = [  # (mode, path)
    ("drwxr-xr-x", "./usr/"),
    ("drwxr-xr-x", "./usr/bin/"),
    ("-rwxr-xr-x", "./usr/bin/mkkonv"),
    ("drwxr-xr-x", "./usr/share/"),
    ("drwxr-xr-x", "./usr/share/doc/"),
    ("drwxr-xr-x", "./usr/share/doc/mkkonv/"),
    ("-rw-r--r--", "./usr/share/doc/mkkonv/README.Debian"),
    ("-rw-r--r--", "./usr/share/doc/mkkonv/changelog.gz"),
    ("-rw-r--r--", "./usr/share/doc/mkkonv/copyright"),
    ("drwxr-xr-x", "./usr/share/lintian/"),
    ("drwxr-xr-x", "./usr/share/lintian/overrides/"),
    ("-rw-r--r--", "./usr/share/lintian/overrides/mkkonv"),
    ("drwxr-xr-x", "./usr/share/man/"),
    ("drwxr-xr-x", "./usr/share/man/man1/"),
    ("-rw-r--r--", "./usr/share/man/man1/mkkonv.1.gz"),
]

# Only these fields: in particular no Depends or Pre-Depends, since the
# static tool needs nothing installed beside it. What runs the batch file it
# writes is suggested.
FIELDS = {"Package", "Version", "Architecture", "Maintainer", "Installed-Size",
          "Section", "Priority", "Suggests", "Description"}

# The only tag the package overrides, and why is in the override file.
OVERRIDES = ["O: mkkonv: statically-linked-binary [usr/bin/mkkonv]"]


def control_fields(package):
    text = subprocess.run(["dpkg-deb", "-f", str(package)], capture_output=True,
                          text=True, check=True).stdout
    fields, name = {}, None
    for line in filter(None, text.splitlines()):
        if line.startswith(" "):
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


@pytest.fixture(params=DEB_ARCHITECTURES)
def deb(request, options):
    """The package of one architecture: .architecture, .path."""
    class Deb:
        architecture = request.param
        path = deb_path(options, request.param)
    return Deb


def test_cpack_makes_one_package_for_each_architecture(options):
    made = sorted(path.name for path in options.package_dir.iterdir() if path.is_file())
    assert made == sorted(deb_path(options, a).name for a in DEB_ARCHITECTURES)


def listing(package):
    text = subprocess.run(["dpkg-deb", "-c", str(package)], capture_output=True,
                          text=True, check=True).stdout
    return [line.split() for line in text.splitlines()]


def test_files_modes_and_owner(deb):
    rows = listing(deb.path)
    assert {row[1] for row in rows} == {"root/root"}
    assert sorted((row[0], row[5]) for row in rows) == sorted(FILES)


def test_control_fields(deb, options):
    fields = control_fields(deb.path)
    assert set(fields) == FIELDS
    assert fields["Package"] == "mkkonv"
    assert fields["Version"] == options.package_version
    assert fields["Architecture"] == deb.architecture
    assert fields["Section"] == "utils"
    assert fields["Priority"] == "optional"
    assert fields["Suggests"] == "wine"
    assert re.fullmatch(r"[^<>]+ <[^<>@ ]+@[^<>@ ]+>", fields["Maintainer"])
    synopsis, *long_description = fields["Description"].split("\n")
    assert 0 < len(synopsis) < 80
    assert len(long_description) >= 2
    assert all(line.startswith(" ") and len(line) <= 80 for line in long_description)


def test_every_entry_is_dated_from_the_last_commit(deb, options):
    dates = deb_entry_dates(deb.path)
    assert "data.tar.gz:./usr/bin/mkkonv" in dates
    assert set(dates.values()) == {expected_date(options.source_dir)}


def tree(root):
    return {str(path.relative_to(root)): path.read_bytes()
            for path in sorted(root.rglob("*")) if path.is_file()}


def test_packages_differ_only_in_the_architecture(options, unpack):
    i386, amd64 = (deb_path(options, a) for a in ("i386", "amd64"))
    fields = control_fields(i386)
    assert control_fields(amd64) == dict(fields, Architecture="amd64")
    # Names, modes, owners and sizes; then the bytes of every file.
    assert [row[:3] + row[5:] for row in listing(amd64)] == \
        [row[:3] + row[5:] for row in listing(i386)]
    assert tree(unpack(amd64).root) == tree(unpack(i386).root)


def lintian(*switches, package):
    result = subprocess.run(["lintian", *switches, str(package)], capture_output=True,
                            text=True, timeout=600)
    # Tag lines; "N:" lines are notes, such as the reason of an override.
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPOX]: ", line)]
    return result.returncode, tags


def test_lintian_finds_nothing(deb):
    assert lintian("--pedantic", "--display-info", package=deb.path) == (0, [])


def test_lintian_overrides_only_the_static_binary(deb):
    _, tags = lintian("--show-overrides", package=deb.path)
    assert tags == OVERRIDES


def test_documents_are_for_users_of_the_installed_tool(deb, unpack, options):
    docs = unpack(deb.path).root / "usr/share/doc/mkkonv"
    assert sorted(path.name for path in docs.iterdir()) == \
        ["README.Debian", "changelog.gz", "copyright"]
    # Nothing about building the tool from its source, nor about installing
    # the package that it comes in: its reader has it installed.
    readme = (docs / "README.Debian").read_text(encoding="ascii")
    assert not re.search(r"scripts/|cmake|build/|preset|apt-get|dpkg|\.deb\b", readme,
                         re.IGNORECASE)
    assert "mkkonv 210.0000 297.0000" in readme
    # The one command that installs each package, in the manual page, which
    # is read before an install too.
    manual = gzip.decompress((unpack(deb.path).root / "usr/share/man/man1/mkkonv.1.gz")
                             .read_bytes()).decode("ascii").replace("\\-", "-")
    for architecture in DEB_ARCHITECTURES:
        assert f"apt-get install ./{deb_path(options, architecture).name}" in manual


def test_readme_debian_first_steps_convert(deb, unpack, tmp_path):
    """The README's first example, run in bash as a new user with the
    installed tool on PATH, converts A4 in ~/.wine."""
    root = unpack(deb.path).root
    readme = (root / "usr/share/doc/mkkonv/README.Debian").read_text(encoding="ascii")
    first = re.search(r"(?:^    .*\n)+", readme, re.MULTILINE).group(0)
    home = tmp_path / "home"
    home.mkdir()
    result = subprocess.run(["bash", "-e", "-c", first], capture_output=True, timeout=60,
                            env={"PATH": f"{root}/usr/bin:/usr/bin:/bin", "HOME": str(home)})
    assert (result.stdout, result.stderr, result.returncode) == (a4_run.STDOUT, b"", 0)
    assert (home / ".wine/drive_c/dokwan/konv.bat").read_bytes() == a4_run.BATCH_LINE


def test_tool_is_the_build_stripped(deb, unpack, stripped):
    packaged = unpack(deb.path).binary
    assert packaged.read_bytes() == stripped("--remove-section=.comment")
    symbols = subprocess.run(["nm", str(packaged)], capture_output=True, text=True)
    assert "no symbols" in symbols.stderr


def test_manual_page_is_the_source_compressed_without_stamps(deb, unpack, options):
    compressed = (unpack(deb.path).root / "usr/share/man/man1/mkkonv.1.gz").read_bytes()
    # The header's flags, then the four bytes of the time stamp: no name, no time.
    assert compressed[3:8] == bytes(5)
    assert gzip.decompress(compressed) == (options.source_dir / "docs/mkkonv.1").read_bytes()


def test_changelog_names_this_version(deb, unpack, options):
    changelog = unpack(deb.path).root / "usr/share/doc/mkkonv/changelog.gz"
    version = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", "Version"],
                             input=gzip.decompress(changelog.read_bytes()),
                             capture_output=True, check=True).stdout.decode().strip()
    assert version == options.package_version


def test_unpacked_tool_converts_a4(deb, unpack, drive_c):
    a4_run.check(*a4_run.run_linux(unpack(deb.path).binary, drive_c))
