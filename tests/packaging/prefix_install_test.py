"""`cmake --install` to a prefix puts the program, its manual page and its
notes in place, each once and named once in what it prints, and nothing
that belongs to the Debian package alone: no lintian override, no
README.Debian."""

import re
import subprocess

import pytest

FILES = ["bin/mkkonv", "share/doc/mkkonv/changelog.gz", "share/doc/mkkonv/copyright",
         "share/man/man1/mkkonv.1.gz"]


@pytest.mark.parametrize("switches", [[], ["--strip"]], ids=["plain", "stripped"])
def test_install_to_a_prefix(options, tmp_path, switches):
    result = subprocess.run(["cmake", "--install", str(options.build_dir), "--prefix",
                             str(tmp_path), *switches],
                            check=True, capture_output=True, text=True, timeout=120)
    installed = sorted(str(path.relative_to(tmp_path))
                       for path in tmp_path.rglob("*") if not path.is_dir())
    assert installed == FILES
    # "-- Installing: path", or "-- Up-to-date: path" for a file already there.
    listed = re.findall(r"^-- (?:Installing|Up-to-date): (.*)$", result.stdout, re.MULTILINE)
    assert sorted(listed) == [f"{tmp_path}/{path}" for path in FILES]
