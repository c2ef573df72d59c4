"""The packaged tool holds no test hook: none of the test-only variables
that make the platform layer fail on purpose is named in it."""

import subprocess

import pytest


def test_no_test_hook_names(unpacked, options, request):
    if options.package.suffix == ".deb":
        # FIXME: remove this mark once the hooks live only in the test-only
        # variant of the Linux tool; the strict mark fails the test then.
        request.applymarker(pytest.mark.xfail(strict=True, reason=(
            "the Linux tool's platform layer still reads the test hooks")))
    texts = subprocess.run(["strings", "-a", str(unpacked.binary)], capture_output=True,
                           text=True, check=True).stdout.splitlines()
    assert [text for text in texts if "MKKONV_TEST" in text] == []
