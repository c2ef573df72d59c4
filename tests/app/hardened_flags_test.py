"""The Linux build does not depend on the compiler's defaults: configured
with the flags of a hardening distribution in CFLAGS and CXXFLAGS (stack
protector, fortified headers), a second build tree builds, passes its tests,
and makes the very same tool as the build without them.

Run by CTest with MKKONV_SOURCE_DIR, MKKONV_TOOLCHAIN_FILE and MKKONV_BINARY
(the tool of the plain build) in the environment."""

import os
import subprocess
import tempfile

import pytest

SOURCE = os.environ["MKKONV_SOURCE_DIR"]
TOOLCHAIN = os.environ["MKKONV_TOOLCHAIN_FILE"]
PLAIN_TOOL = os.environ["MKKONV_BINARY"]
HARDENING = "-fstack-protector-strong -D_FORTIFY_SOURCE=2"


@pytest.fixture(scope="module")
def hardened_tree():
    with tempfile.TemporaryDirectory(prefix="mkkonv-hardened-") as tree:
        env = {k: v for k, v in os.environ.items() if not k.startswith("MKKONV_")}
        env.update(CFLAGS=HARDENING, CXXFLAGS=HARDENING)
        log = os.path.join(tree, "build.log")
        with open(log, "w") as out:
            for step in (["cmake", "-S", SOURCE, "-B", tree, "-DCMAKE_TOOLCHAIN_FILE=" + TOOLCHAIN,
                          "-DCMAKE_BUILD_TYPE=Release", "-DMKKONV_LINUX_FREESTANDING=ON"],
                         ["cmake", "--build", tree, "-j8"]):
                done = subprocess.run(step, env=env, stdout=out, stderr=subprocess.STDOUT)
                if done.returncode != 0:
                    with open(log) as f:
                        pytest.fail(f"{' '.join(step)} failed:\n{f.read()[-4000:]}")
        yield tree, env


def test_the_flags_reached_the_compiler(hardened_tree):
    tree, _ = hardened_tree
    with open(os.path.join(tree, "CMakeCache.txt")) as f:
        cache = f.read()
    assert f"CMAKE_CXX_FLAGS:STRING={HARDENING}" in cache.replace("-m32 ", "").replace(" -m32", "")


def test_its_tests_pass(hardened_tree):
    tree, env = hardened_tree
    done = subprocess.run(["ctest", "--test-dir", tree, "-LE", "long", "-j8", "--output-on-failure"],
                          env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout[-4000:]


def test_the_tool_is_the_plain_builds(hardened_tree):
    tree, _ = hardened_tree
    with open(os.path.join(tree, "bin", "mkkonv"), "rb") as f:
        hardened = f.read()
    with open(PLAIN_TOOL, "rb") as f:
        assert hardened == f.read()
