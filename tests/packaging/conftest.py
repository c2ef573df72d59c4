"""What the package tests share: the paths CTest hands over, the package
unpacked once per run, and a scratch drive C for the tool."""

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
    group.addoption("--package", type=pathlib.Path, help="the package cpack made")
    group.addoption("--package-version", help="the project version")
    group.addoption("--strip", help="the strip program of the build's toolchain")


@pytest.fixture(scope="session")
def options(request):
    return request.config.option


@pytest.fixture(scope="session")
def unpacked(options, tmp_path_factory):
    """The package's files under a scratch folder: .root is the folder,
    .binary the packaged tool in it."""
    root = tmp_path_factory.mktemp("unpacked")
    package = options.package
    if package.suffix == ".deb":
        subprocess.run(["dpkg-deb", "-x", str(package), str(root)], check=True)
        binary = root / "usr/bin/mkkonv"
    else:
        with zipfile.ZipFile(package) as archive:
            archive.extractall(root)
        binary = root / f"mkkonv-{options.package_version}-win32/mkkonv.exe"
    return types.SimpleNamespace(root=root, binary=binary)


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
