"""The fixtures of the black-box suites (tests/conformance, tests/clients,
tests/hardening): the build under test and its runner, the tool variant
with the test hooks, and the helper programs, all from the command line
that CTest gives pytest. A test marked only_on(target..., reason=...) is
reported as skipped, with its reason, on the other build; a run in which
every test was skipped so fails, for such a suite belongs to the other
build's tests alone (see how tests/clients registers command_interpreter)."""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "blackbox"))

import tool  # noqa: E402


def pytest_addoption(parser):
    group = parser.getgroup("mkkonv")
    # Given by CTest to every black-box suite; modules elsewhere under tests/
    # that take their settings otherwise run without them.
    group.addoption("--target", choices=("linux", "win32"))
    group.addoption("--binary", help="the tool (or the program under test)")
    group.addoption("--hooked-binary", help="the Linux tool with the test hooks")
    group.addoption("--launcher", help="launcher.exe (win32)")
    group.addoption("--holder", help="the program that holds konv.bat open")
    group.addoption("--standin", help="gswin32.exe, the recording stand-in (win32)")
    group.addoption("--driver", help="the fault driver")


def pytest_configure(config):
    config.addinivalue_line("markers", "only_on(*targets, reason): runs on these builds only")


OTHER_BUILD_ONLY = pytest.StashKey[int]()


def pytest_runtest_setup(item):
    for mark in item.iter_markers(name="only_on"):
        target = _required(item, "--target")
        if target not in mark.args:
            stash = item.config.stash
            stash[OTHER_BUILD_ONLY] = stash.get(OTHER_BUILD_ONLY, 0) + 1
            pytest.skip(mark.kwargs.get("reason", f"runs on {', '.join(mark.args)} only"))


def pytest_sessionfinish(session, exitstatus):
    skipped = session.config.stash.get(OTHER_BUILD_ONLY, 0)
    if exitstatus == pytest.ExitCode.OK and session.testscollected and skipped == session.testscollected:
        reporter = session.config.pluginmanager.get_plugin("terminalreporter")
        reporter.ensure_newline()
        reporter.write_line(
            f"every test is for the other build than {session.config.getoption('--target')}: "
            "register the suite on that build only")
        session.exitstatus = pytest.ExitCode.TESTS_FAILED


def _required(request, name):
    value = request.config.getoption(name)
    if not value:
        raise pytest.UsageError(f"{name} is needed for the black-box suites")
    return value


def _option(request, name):
    value = request.config.getoption(name)
    if not value:
        pytest.skip(f"needs {name}")
    return os.path.abspath(value)


@pytest.fixture(scope="session")
def target(request):
    return _required(request, "--target")


@pytest.fixture(scope="session")
def runner(request, target):
    """The runner of the build under test; tests may change its timeout."""
    binary = _required(request, "--binary")
    if target == "linux":
        return tool.LinuxRunner(binary, hooked_binary=request.config.getoption("--hooked-binary"))
    return tool.WineRunner(binary, _option(request, "--launcher"))


@pytest.fixture
def fresh_runner(runner):
    """The runner with its default timeout, whatever an earlier test set."""
    runner.timeout = tool.TIMEOUT
    return runner


@pytest.fixture(scope="session")
def driver(request):
    return _option(request, "--driver")


@pytest.fixture(scope="session")
def holder(request):
    return _option(request, "--holder")


@pytest.fixture(scope="session")
def standin(request):
    return _option(request, "--standin")
