"""The Debian package as cpack makes it: its name, its files with their
modes and owner, its control fields, lintian's verdict, the stripped tool
that it holds and that tool's A4 run from the unpacked package."""

import gzip
import re
import subprocess

import a4_run

FILES = [  # (mode, path)
    ("drwxr-xr-x", "./usr/"),
    ("drwxr-xr-x", "./usr/bin/"),
    ("-rwxr-xr-x", "./usr/bin/mkkonv"),
    ("drwxr-xr-x", "./usr/share/"),
    ("drwxr-xr-x", "./usr/share/doc/"),
    ("drwxr-xr-x", "./usr/share/doc/mkkonv/"),
    ("-rw-r--r--", "./usr/share/doc/mkkonv/README.md"),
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
# static tool needs nothing installed beside it.
FIELDS = {"Package", "Version", "Architecture", "Maintainer", "Installed-Size",
          "Section", "Priority", "Description"}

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


def test_file_name(options):
    assert options.package.name == f"mkkonv_{options.package_version}_i386.deb"


def test_files_modes_and_owner(options):
    listing = subprocess.run(["dpkg-deb", "-c", str(options.package)],
                             capture_output=True, text=True, check=True).stdout
    rows = [line.split() for line in listing.splitlines()]
    assert {row[1] for row in rows} == {"root/root"}
    assert sorted((row[0], row[5]) for row in rows) == sorted(FILES)


def test_control_fields(options):
    fields = control_fields(options.package)
    assert set(fields) == FIELDS
    assert fields["Package"] == "mkkonv"
    assert fields["Version"] == options.package_version
    assert fields["Architecture"] == "i386"
    assert fields["Section"] == "utils"
    assert fields["Priority"] == "optional"
    assert re.fullmatch(r"[^<>]+ <[^<>@ ]+@[^<>@ ]+>", fields["Maintainer"])
    synopsis, *long_description = fields["Description"].split("\n")
    assert 0 < len(synopsis) < 80
    assert len(long_description) >= 2
    assert all(line.startswith(" ") and len(line) <= 80 for line in long_description)


def lintian(*switches, package):
    result = subprocess.run(["lintian", *switches, str(package)], capture_output=True,
                            text=True, timeout=600)
    # Tag lines; "N:" lines are notes, such as the reason of an override.
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPOX]: ", line)]
    return result.returncode, tags


def test_lintian_finds_nothing(options):
    assert lintian("--pedantic", "--display-info", package=options.package) == (0, [])


def test_lintian_overrides_only_the_static_binary(options):
    _, tags = lintian("--show-overrides", package=options.package)
    assert tags == OVERRIDES


def test_tool_is_the_build_stripped(unpacked, stripped):
    packaged = unpacked.binary.read_bytes()
    assert packaged == stripped("--remove-section=.comment")
    symbols = subprocess.run(["nm", str(unpacked.binary)], capture_output=True, text=True)
    assert "no symbols" in symbols.stderr


def test_manual_page_is_the_source_compressed_without_stamps(unpacked, options):
    compressed = (unpacked.root / "usr/share/man/man1/mkkonv.1.gz").read_bytes()
    # The header's flags, then the four bytes of the time stamp: no name, no time.
    assert compressed[3:8] == bytes(5)
    assert gzip.decompress(compressed) == (options.source_dir / "docs/mkkonv.1").read_bytes()


def test_changelog_names_this_version(unpacked, options):
    changelog = unpacked.root / "usr/share/doc/mkkonv/changelog.gz"
    version = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", "Version"],
                             input=gzip.decompress(changelog.read_bytes()),
                             capture_output=True, check=True).stdout.decode().strip()
    assert version == options.package_version


def test_unpacked_tool_converts_a4(unpacked, drive_c):
    a4_run.check(*a4_run.run_linux(unpacked.binary, drive_c))
