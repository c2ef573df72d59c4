"""konv.bat's switches given to a real PostScript interpreter, `gs`.

For each size the tool writes konv.bat; its command line is split as the
command interpreter and the C run-time split it, and only the program word
(to `gs`) and the c:\\dokwan paths (to a test folder) are translated. The
interpreter turns a one-page PostScript file of ours into temp.pdf, whose
page must have the MediaBox [0 0 width height] of the run's point values.

The batch line ends with `-c .setpdfwrite`, an operator that the current
interpreter no longer has; the test defines it as a no-op with one more
`-c ... -f` right before that switch (not before the device switches: code
run before them would open the default, display device first).

"""

import os
import shutil
import tempfile

import pytest

from expected import PROGRAM_PATH, convert_size, page_boxes
from tool import run_quietly
from windows_split import split_program_first

# (name, width mm, height mm, width pt, height pt)
SIZES = [
    ("A4 portrait", 210, 297, 595, 842),
    ("landscape 100 x 50", 100, 50, 283, 142),
]

PAGE = (b"%!PS\n"
        b"/Helvetica findfont 10 scalefont setfont\n"
        b"newpath 0 0 moveto 20 20 lineto stroke\n"
        b"5 5 moveto (mkkonv) show\n"
        b"showpage\n")

DEFINE_SETPDFWRITE = [b"-c", b"/.setpdfwrite {} def", b"-f"]

DOKWAN = b"c:\\dokwan\\"


def interpreter_command(line, folder):
    """The batch line as an argument vector for `gs` run in `folder`."""
    words = split_program_first(line)
    if not words or words[0] != PROGRAM_PATH:
        raise ValueError(f"the batch line does not start with the program word: {line!r}")
    folder = folder.encode() + b"/"
    words = [b"gs"] + [w.replace(DOKWAN, folder) for w in words[1:]]
    at = next((i for i in range(len(words) - 1)
               if words[i] == b"-c" and words[i + 1] == b".setpdfwrite"), None)
    if at is None:
        raise ValueError(f"no -c .setpdfwrite in {line!r}")
    return words[:at] + DEFINE_SETPDFWRITE + words[at:]


def check_size(runner, size):
    width_pt, height_pt = size[3], size[4]
    result, problems = convert_size(runner, size)
    if problems:
        return ["the tool did not write the expected konv.bat:"] + problems

    with tempfile.TemporaryDirectory(prefix="mkkonv-pdf-") as folder:
        with open(os.path.join(folder, "temp.ps"), "wb") as f:
            f.write(PAGE)
        argv = interpreter_command(result.konv, folder)
        status, stdout, stderr = run_quietly(argv, folder)
        pdf_path = os.path.join(folder, "temp.pdf")
        if status != 0 or not os.path.exists(pdf_path):
            return [f"{b' '.join(argv)!r} ended with status {status}: {stdout + stderr!r}"]
        with open(pdf_path, "rb") as f:
            pdf = f.read()
    boxes = page_boxes(pdf)
    want = [0.0, 0.0, float(width_pt), float(height_pt)]
    if not boxes:
        return [f"no MediaBox in the PDF ({len(pdf)} bytes)"]
    if any(box != want for box in boxes):
        return [f"MediaBox {boxes}, expected {want}"]
    return []


@pytest.mark.skipif(shutil.which("gs") is None, reason="gs is not installed (scripts/setup installs it)")
@pytest.mark.parametrize("size", SIZES, ids=[size[0] for size in SIZES])
def test_page_size_reaches_the_pdf(runner, size):
    problems = check_size(runner, size)
    assert not problems, "\n".join(problems)
