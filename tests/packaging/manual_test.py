"""The manual page: it renders without a warning, and what it shows is what
the tool does. Every example block (.EX to .EE with "$ " command lines) is
run in a scratch home with the real tool on PATH, and each command's output
must be the lines the page shows under it; an italic word in an expected
line stands for what differs between builds. The batch line that the page
shows in pieces must be the file an A4 run writes."""

import os
import re
import subprocess

import pytest

import a4_run

# What an italic word in an expected output line may stand for.
PLACEHOLDERS = {"address": "[0-9A-F]{8}"}

ESCAPES = {"-": "-", "e": "\\", "&": "", "(aq": "'", "(dq": '"'}
ESCAPE = re.compile(r"\\(\(..|f[BIRP]|.)")


def manual_path(options):
    return options.source_dir / "docs/mkkonv.1"


def segments(line):
    """The text of one source line as (text, italic) pieces."""
    pieces, italic, position = [], False, 0
    for match in ESCAPE.finditer(line):
        pieces.append((line[position:match.start()], italic))
        code = match.group(1)
        if code.startswith("f"):
            italic = code == "fI"
        elif code in ESCAPES:
            pieces.append((ESCAPES[code], italic))
        else:
            raise ValueError(f"escape \\{code} in {line!r}: teach the test to read it")
        position = match.end()
    pieces.append((line[position:], italic))
    return [(text, slanted) for text, slanted in pieces if text]


def plain(line):
    pieces = segments(line)
    assert not any(slanted for _, slanted in pieces), f"italic in {line!r}"
    return "".join(text for text, _ in pieces)


def readable(line):
    return "".join(f"<{text}>" if slanted else text for text, slanted in segments(line))


def pattern(line):
    """A regular expression for an expected output line."""
    return "".join(PLACEHOLDERS[text] if slanted else re.escape(text)
                   for text, slanted in segments(line))


def blocks(source, start, end):
    """The lines between each `start` request and the next `end`."""
    found, current = [], None
    for line in source.splitlines():
        if line == start:
            current = []
        elif line == end and current is not None:
            found.append(current)
            current = None
        elif current is not None:
            current.append(line)
    return found


def examples(source):
    """Each example block as a list of (command, [expected line patterns])."""
    result = []
    for block in blocks(source, ".EX", ".EE"):
        steps = []
        for line in block:
            if line.startswith("$ "):
                steps.append((plain(line[2:]), []))
            else:
                assert steps, f"output before the first command: {line!r}"
                steps[-1][1].append(line)
        if steps:
            result.append(steps)
    return result


def source_text(config):
    return manual_path(config.option).read_text(encoding="ascii")


def pytest_generate_tests(metafunc):
    if "example" in metafunc.fixturenames:
        found = examples(source_text(metafunc.config))
        # A page whose blocks the parser failed to read must not pass with
        # nothing run.
        assert found, "no example blocks found in the manual page"
        metafunc.parametrize("example", list(enumerate(found)),
                             ids=[steps[0][0] for steps in found])


MARK = "\x1e"


@pytest.fixture(scope="module")
def outputs(request, tmp_path_factory):
    """Runs every example's commands in page order in one shell and one
    scratch home, as a reader would type them, and returns each command's
    output, block by block. A marker line before each command splits the
    output; each command starts with the exit status of the one before it,
    so that `echo $?` shows that."""
    options = request.config.option
    found = examples(source_text(request.config))
    script = ["cd", "status=0"]
    for block, steps in enumerate(found):
        for step, (command, _) in enumerate(steps):
            script.append(f"printf '{MARK}%d %d\\n' {block} {step}; (exit $status); {command}")
            script.append("status=$?")
    home = tmp_path_factory.mktemp("home")
    environment = {"PATH": f"{options.binary.parent}:/usr/bin:/bin", "HOME": str(home),
                   "LC_ALL": "C"}
    result = subprocess.run(["bash", "-c", "\n".join(script)], capture_output=True,
                            env=environment, timeout=120)
    assert result.stderr == b""
    found_outputs, current = {}, None
    for line in result.stdout.decode("latin-1").replace("\r\n", "\n").split("\n"):
        if line.startswith(MARK):
            block, step = map(int, line[1:].split())
            current = found_outputs.setdefault(block, {}).setdefault(step, [])
        else:
            assert current is not None, f"output before the first marker: {line!r}"
            current.append(line)
    current.pop()  # what follows the last line end
    return found_outputs


def test_example_runs_as_shown(example, outputs):
    block, steps = example
    for step, (command, expected) in enumerate(steps):
        actual = outputs.get(block, {}).get(step)
        assert actual is not None, f"{command!r} never ran"
        # Lines that match show as the tool's, so that a failure shows the
        # lines that differ.
        shown = [got if re.fullmatch(pattern(line), got) else readable(line)
                 for line, got in zip(expected, actual)]
        shown += [readable(line) for line in expected[len(actual):]]
        assert (command, actual) == (command, shown)


def test_batch_line_shown_is_the_file_written(options, drive_c):
    source = manual_path(options).read_text(encoding="ascii")
    shown = [block for block in blocks(source, ".nf", ".fi")
             if block and block[0].startswith('c:\\e"program files"')]
    assert len(shown) == 1
    line = "".join(plain(piece) for piece in shown[0]).encode("ascii")
    *_, batch = a4_run.run_linux(options.binary, drive_c)
    assert line == batch == a4_run.BATCH_LINE


@pytest.mark.parametrize("command", [
    ["groff", "-ww", "-z", "-man"],
    ["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z"],
], ids=["groff", "man"])
def test_renders_without_warnings(command, options):
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    result = subprocess.run([*command, str(manual_path(options))],
                            capture_output=True, env=environment, timeout=60)
    assert (result.returncode, result.stderr.decode()) == (0, "")


def test_no_line_breaks_at_a_hyphen(options):
    """A line of the page breaks at a blank only, at every width a terminal
    may have: a path, a switch or a message broken at a hyphen, by
    hyphenation or after a hyphen of its own, would be copied wrong."""
    broken = []
    for width in range(60, 121):
        environment = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH=str(width))
        shown = subprocess.run(["man", "-E", "UTF-8", "-l", str(manual_path(options))],
                               capture_output=True, text=True, env=environment, timeout=60)
        assert (shown.returncode, shown.stderr) == (0, "")
        # U+2010 is the hyphen that hyphenation adds; "-" the text's own.
        broken += [(width, line.strip()) for line in shown.stdout.splitlines()
                   if line.rstrip().endswith(("\u2010", "-"))]
    assert broken == []


def test_byte_example_runs_as_the_c_locale_shows_it(options, drive_c):
    """The paragraph on characters of several bytes writes its argument as
    bash writes bytes, which the C locale shows as they stand (a euro sign
    would show as EUR there); run as shown, the tool gives the message that
    the paragraph names, each \\xHH in it one byte."""
    environment = dict(os.environ, LC_ALL="C", MANROFFSEQ="", MANWIDTH="80")
    shown = subprocess.run(["man", "-l", str(manual_path(options))], capture_output=True,
                           text=True, env=environment, timeout=60).stdout
    paragraphs = [" ".join(paragraph.split()) for paragraph in shown.split("\n\n")]
    found = [paragraph for paragraph in paragraphs if "UTF-8 counts as several" in paragraph]
    assert len(found) == 1
    argument = re.search(r"\$'[^']*'", found[0])
    message = re.search(r'"[^"]*" is an invalid integer', found[0])
    assert argument and message, found[0]
    expected = re.sub(r"\\x([0-9A-F]{2})", lambda byte: chr(int(byte.group(1), 16)),
                      message.group(0)).encode("latin-1")
    result = subprocess.run(["bash", "-c", f'exec "$0" {argument.group(0)} 297.0000',
                             str(options.binary)], capture_output=True, timeout=60,
                            env={"PATH": "/usr/bin:/bin", "WINEPREFIX": str(drive_c)})
    # The report: the line with the address, then the message.
    assert (result.returncode, result.stdout.split(b"\r\n")[1]) == (217, expected)
