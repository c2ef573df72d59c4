"""What the package tests share: the paths CTest hands over, the packages
cpack made and each one unpacked once per run, and a scratch drive C for
the tool."""

import os
import pathlib
import subprocess
import types
import zipfile

import pytest


def pytest_addoption(parser):
    group = parser.getgroup("packaging")
    group.addoption("--source-dir", type=pathlib.Path, help="the source tree")
    group.addoption("--binary", type=pathlib.Path,
                    help="the tool as the build leaves it, with its symbols")
    group.addoption("--package-dir", type=pathlib.Path,
                    help="the folder that holds the packages cpack made, and nothing else")
    group.addoption("--build-dir", type=pathlib.Path, help="the build tree")
    group.addoption("--package-version", help="the project version")
    group.addoption("--strip", help="the strip program of the build's toolchain")
    group.addoption("--target-os", choices=("linux", "win32"), help="the build's system")
    group.addoption("--standin", type=pathlib.Path,
                    help="gswin32.exe, the recording stand-in interpreter (win32)")


@pytest.fixture(scope="session")
def options(request):
    return request.config.option


@pytest.fixture(scope="session")
def unpack(tmp_path_factory):
    """unpack(package): the package's files under a scratch folder, once a
    run for each package; .root is the folder, .binary the packaged tool."""
    done = {}

    def files_of(package):
        if package not in done:
            root = tmp_path_factory.mktemp("unpacked")
            if package.suffix == ".deb":
                subprocess.run(["dpkg-deb", "-x", str(package), str(root)], check=True)
                binary = root / "usr/bin/mkkonv"
            else:
                with zipfile.ZipFile(package) as archive:
                    archive.extractall(root)
                binary = root / package.stem / "mkkonv.exe"
            done[package] = types.SimpleNamespace(root=root, binary=binary)
        return done[package]
    return files_of


@pytest.fixture
def drive_c(tmp_path):
    """A scratch Wine prefix whose drive C holds the folder dokwan; the
    prefix is what WINEPREFIX names."""
    (tmp_path / "drive_c/dokwan").mkdir(parents=True)
    return tmp_path


@pytest.fixture
def stripped(options, tmp_path):
    """The build's tool stripped as a package must strip it: for the
    Windows tool without a time of day in the header, which the link does
    not write either."""
    def strip(*switches):
        out = tmp_path / ("stripped" + options.binary.suffix)
        subprocess.run([options.strip, *switches, "-o", str(out), str(options.binary)],
                       env=dict(os.environ, SOURCE_DATE_EPOCH="0"), check=True)
        return out.read_bytes()
    return strip
