"""The Windows build's stack limit: the product's compile options refuse a
function that may use 4 KiB of stack or more, or an amount the compiler
cannot bound, since such a function could pass the guard page below the
committed stack (see cmake/build_recipe.cmake). large_frames.cpp holds one
function for each way of taking that much and one that stays below; its
target is built here, with the product's options, and must fail with the
stack-usage error of exactly the first ones."""

import os
import re
import subprocess

import pytest

CASES = [
    ("PageOfLocals", True),
    ("AllocaBlock", True),
    ("VariableLengthArray", True),
    ("PassPageByValue", True),
    ("ThreeQuarterPageOfLocals", False),
]


@pytest.fixture(scope="module")
def compiled():
    """(exit status, output, names of the functions with a stack-usage error)."""
    r = subprocess.run([os.environ["MKKONV_CMAKE"], "--build", os.environ["MKKONV_BUILD_DIR"],
                        "--target", "large_frames"],
                       capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    output = r.stdout + r.stderr
    refused, function = set(), None
    for line in output.splitlines():
        header = re.search(r"In function '[^']*?(\w+)\(", line)
        if header:
            function = header.group(1)
        elif re.search(r"error: stack usage .*\[-Werror=stack-usage=\]", line):
            refused.add(function)
    return r.returncode, output, refused


@pytest.mark.parametrize("function,refused", CASES, ids=[name for name, _ in CASES])
def test_the_compiler_refuses_a_function_that_may_take_a_page_of_stack(compiled, function, refused):
    _, output, errors = compiled
    assert (function in errors) == refused, output


def test_such_a_function_stops_the_build(compiled):
    status, output, _ = compiled
    assert status != 0, output
