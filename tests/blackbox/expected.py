"""What the tool must write, built independently of its sources: the
usage line, the conversion's lines and batch line, the failure reports and
their patterns, and the checks of the addresses in a report. The one
builder of expectations of every black-box suite; tool.py runs and compares.
"""

import math
import re
import shutil
import subprocess
import zlib
from fractions import Fraction

from tool import ADDRESS, function_span, symbol_table, symbolize

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
FAILED = "failed"  # the value of a point conversion that does not fit in 32 bits

SUFFIX = b".0000"  # five characters that the tool drops unread

USAGE = b"so nich\r\n"
DRIVER_LINE_1 = b"Abmessungen =  "
DRIVER_LINE_2 = b"            => "

BATCH_PIECES = (
    b'c:\\"program files"\\gs\\gs8.00\\bin\\',
    b"gswin32 -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite ",
    b" -dDEVICEWIDTHPOINTS=",
    b" -dDEVICEHEIGHTPOINTS=",
    b" -sOutputFile=c:\\dokwan\\temp.pdf -c .setpdfwrite -f c:\\dokwan\\temp.ps",
)

REPORT_HEAD = b"An unhandled exception occurred at " + ADDRESS + b" :\r\n"
ADDRESS_LINE = b"  " + ADDRESS + b"\r\n"


def points(millimetres):
    """The nearest integer to millimetres * 72 / 25.4 (never a tie), or
    FAILED when it lies outside the signed 32-bit range."""
    exact = Fraction(millimetres * 360, 127)
    nearest = math.floor(exact + Fraction(1, 2))
    return nearest if INT32_MIN <= nearest <= INT32_MAX else FAILED


def decimal(value):
    return str(value).encode("ascii")


def batch_line(width_pt, height_pt):
    """The whole content of konv.bat for two point values."""
    folder, switches, width, height, files = BATCH_PIECES
    return (folder + switches + width + decimal(width_pt) + height + decimal(height_pt)
            + files)


def batch_line_mm(width_mm, height_mm):
    """konv.bat for two sizes in millimetres."""
    return batch_line(points(width_mm), points(height_mm))


# The folder and program of the batch line as written, and the install path
# that it names once its quotes are resolved.
PROGRAM_WORD = BATCH_PIECES[0] + b"gswin32"
PROGRAM_PATH = b"c:\\program files\\gs\\gs8.00\\bin\\gswin32"


def _text(value):
    return value if isinstance(value, bytes) else str(value).encode("latin-1")


def conversion_output(width_text, height_text, width_pt, height_pt):
    """The two report lines of a conversion run; the texts as typed, less
    their suffix (bytes, or str or int)."""
    return (DRIVER_LINE_1 + _text(width_text) + b" x " + _text(height_text) + b"\r\n"
            + DRIVER_LINE_2 + decimal(width_pt) + b" x " + decimal(height_pt) + b"\r\n")


def conversion_output_mm(width_mm, height_mm):
    return conversion_output(width_mm, height_mm, points(width_mm), points(height_mm))


def invalid_integer_report(text):
    """The report of a dimension text that is not an integer: no frame line."""
    return (REPORT_HEAD + b'"' + text + b'" is an invalid integer\r\n' + ADDRESS_LINE
            + b"\r\n")


def report(message, frames, before=b""):
    """A failure report after the lines `before`, with `frames` frame lines."""
    return before + REPORT_HEAD + message + b"\r\n" + ADDRESS_LINE * (1 + frames) + b"\r\n"


INVALID_OPERATION = b"Invalid floating point operation"
# The origin, then one frame line each for MillimetresToPoints, the driver
# and the stub that enters the driver.
POINT_FAILURE_FRAMES = 3
# After the CheckIo of the batch file's open: the driver, then the stub.
BATCH_FAILURE_FRAMES = 2


def point_failure_report():
    return report(INVALID_OPERATION, POINT_FAILURE_FRAMES)


def report_pattern(message, frames_at_least=1):
    """The failure report for `message` with at least that many frame lines,
    as a pattern: its origin line, the message, the origin again, the frame
    lines, an empty line."""
    return re.compile(
        rb"An unhandled exception occurred at 0x([0-9A-F]{8}) :\r\n" + re.escape(message) +
        rb"\r\n  0x\1\r\n(?:  0x[0-9A-F]{8}\r\n){%d,}\r\n\Z" % frames_at_least)


def run_error_pattern(code):
    """The plain run-time error report, when no failure could be made."""
    return re.compile(rb"Runtime error %d at 0x([0-9A-F]{8})\r\n  0x\1\r\n"
                      rb"(?:  0x[0-9A-F]{8}\r\n)+\r\n\Z" % code)


def lines_then_report(lines, message, frames_at_least=1):
    """The pattern of standard output that holds `lines`, then the report for
    `message` (a Case's stdout may be such a pattern)."""
    return re.compile(re.escape(lines) + report_pattern(message, frames_at_least).pattern)


def ends_in_report(lines, message, frames_at_least=1):
    """A check of standard output: the lines, then the report for `message`."""
    pattern = lines_then_report(lines, message, frames_at_least)
    return lambda out: pattern.match(out) is not None


# --- addresses --------------------------------------------------------------

def function_name(symbol):
    """`nm -C`'s name less its parameter list and any stdcall suffix:
    "(anonymous namespace)::NewChunk(unsigned int)" gives
    "(anonymous namespace)::NewChunk"."""
    if symbol is None:
        return None
    symbol = re.sub(r"@\d+$", "", symbol)
    if symbol.endswith(")"):
        depth = 0
        for at in range(len(symbol) - 1, -1, -1):
            depth += {")": 1, "(": -1}.get(symbol[at], 0)
            if depth == 0:
                return symbol[:at] if at > 0 else symbol
    return symbol


def _objdump(binary):
    with open(binary, "rb") as f:
        is_pe = f.read(2) == b"MZ"
    if is_pe and shutil.which("i686-w64-mingw32-objdump"):
        return "i686-w64-mingw32-objdump"
    return "objdump"


def instructions(binary, start, end):
    """The instructions from `start` to before `end` as (address, objdump's
    text after the address, demangled)."""
    listing = subprocess.run(
        [_objdump(binary), "-d", "-C", "--no-show-raw-insn",
         f"--start-address={start:#x}", f"--stop-address={end:#x}", binary],
        check=True, capture_output=True, text=True).stdout
    found = []
    for line in listing.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\s+(.*)$", line)
        if m:
            found.append((int(m.group(1), 16), m.group(2).strip()))
    return found


def instruction(binary, start, end):
    """The disassembly of the first instruction at `start`, looking no
    further than `end`."""
    return next((text for address, text in instructions(binary, start, end)
                 if address == start), None)


def _callee(text):
    """The bare name of the function that a direct call calls, or None."""
    m = re.match(r"call\s+[0-9a-f]+ <([^>+]+)>$", text or "")
    return function_name(m.group(1)) if m else None


def called_just_before(binary, address):
    """The function that the 5-byte direct call ending at `address` calls,
    or None when no such call ends there."""
    return _callee(instruction(binary, address - 5, address))


def _function_code(binary, address):
    """The instructions of the function that holds `address`, each with the
    address of the one after it: (address, text, next address)."""
    start, end = function_span(binary, address)
    code = instructions(binary, start, end if end is not None else start + 0x10000)
    return [(at, text, after) for (at, text), (after, _) in
            zip(code, code[1:] + [(end, "")])]


def after_a_call(binary, address):
    """Problems unless `address` is where a call returns to: the instruction
    before it, in its function, is a call, direct or through a register."""
    before = next((text for _, text, after in _function_code(binary, address) if after == address),
                  None)
    if before is None:
        return [f"0x{address:08X} is no instruction's end"]
    return [] if before.split()[:1] == ["call"] else [
        f"0x{address:08X} does not follow a call but {before!r}"]


def returns_into_start_up(binary, address):
    """The last frame line of a report made while the driver runs: where the
    driver returns to, just after start-up's call that entered it. The
    routines of start-up have no names that the reports' rules give, so
    this is what is judged: the point follows a call, outside the driver."""
    if function_name(symbolize(binary, address)) == "RunConversion":
        return [f"0x{address:08X} lies in RunConversion, not in start-up"]
    return after_a_call(binary, address)


START_UP = returns_into_start_up


def _judge(binary, address, wanted, what):
    """The problems of one address against `wanted`: the name of the
    function it must lie in, or a test(binary, address) -> problems."""
    if callable(wanted):
        return [f"{what}: {problem}" for problem in wanted(binary, address)]
    name = function_name(symbolize(binary, address))
    return [] if name == wanted else [f"{what} 0x{address:08X} lies in {name}, not in {wanted}"]


def expect_functions(*wanted):
    """A Case.then that checks the report's addresses, in order, each
    against a function name or a test (see _judge)."""
    def then(result, runner):
        if len(result.addresses) != len(wanted):
            return [f"{len(result.addresses)} report addresses, expected {len(wanted)}"]
        return [problem for i, (address, want) in enumerate(zip(result.addresses, wanted))
                for problem in _judge(runner.binary, address, want, f"address {i + 1}")]
    return then


class Where:
    """Expectations for the captured addresses of a report, in order: the
    origin (twice: head line and address line), then each frame line.
    `origin`, each of `frames` (for the first frame lines; None is not
    checked) and `last_frame` (for the last one) are a function name or a
    test (see _judge); `origin_test` may add a further test of the origin."""

    def __init__(self, origin, frames=(), origin_test=None, last_frame=None):
        self.origin = origin
        self.frames = list(frames)
        self.origin_test = origin_test
        self.last_frame = last_frame

    def problems(self, binary, addresses):
        if len(addresses) < 2 or addresses[0] != addresses[1]:
            return [f"the head line and the address line differ: {addresses[:2]}"]
        origin = addresses[0]
        wanted = [(self.origin, origin, "origin")]
        wanted += [(want, address, f"frame line {i + 1}")
                   for i, (want, address) in enumerate(zip(self.frames, addresses[2:]))]
        if self.last_frame is not None and len(addresses) > 2:
            wanted.append((self.last_frame, addresses[-1], "last frame line"))
        found = [problem for want, address, what in wanted if want is not None
                 for problem in _judge(binary, address, want, what)]
        if self.origin_test is not None and not found:
            found += self.origin_test(binary, origin)
        return found


def _function_at(binary, name):
    """The start of the function of that bare name, or None."""
    return next((start for start, symbol in symbol_table(binary) if function_name(symbol) == name),
                None)


def after_a_call_reaching(target):
    """The origin must lie just after a direct call of `target`, or of a
    routine that itself calls `target`: the point in the raiser just after
    its call that raises, however that call is wrapped."""
    def test(binary, origin):
        called = called_just_before(binary, origin)
        if called == target:
            return []
        start = _function_at(binary, called) if called is not None else None
        if start is not None and target in [_callee(text) for _, text, _ in
                                             _function_code(binary, start)]:
            return []
        return [f"origin 0x{origin:08X} follows no call that reaches {target} (but one of {called})"]
    return test


def at_return_from(callee, after):
    """The origin must be the point that a call of `callee` returns to, the
    call that comes next after the one call of `after` in the origin's
    function: the one point that every such failure names, whatever made
    it."""
    def test(binary, origin):
        calls = [(name, returns_to) for _, text, returns_to in _function_code(binary, origin)
                 if (name := _callee(text)) is not None]
        names = [name for name, _ in calls]
        if names.count(after) != 1 or names[-1] == after or names[names.index(after) + 1] != callee:
            return [f"the function of origin 0x{origin:08X} does not call {callee} right after "
                    f"its one call of {after}: {names}"]
        point = calls[names.index(after) + 1][1]
        return [] if origin == point else [
            f"origin 0x{origin:08X} is not 0x{point:08X}, where the {callee} after {after} returns"]
    return test


def at_instruction(mnemonic):
    def test(binary, origin):
        text = instruction(binary, origin, origin + 16) or ""
        return [] if text.split()[:1] == [mnemonic] else [
            f"origin 0x{origin:08X} is at {text!r}, not at {mnemonic}"]
    return test


# The places the reports must name, judged from the binary alone by the
# routines that the reports' rules name, so that a case's verdict is its
# own. (That every invalid integer names one point, whichever dimension it
# is, takes two runs: tests/conformance/failure_report_test.py.)
INVALID_INTEGER_AT = Where("TextToInteger")
POINT_FAILURE_AT = Where("RoundToInteger", ["MillimetresToPoints", "RunConversion", START_UP],
                         origin_test=at_instruction("fldcw"))
BATCH_OPEN_FAILURE_AT = Where("WriteBatchFile", ["RunConversion", START_UP],
                              origin_test=at_return_from("CheckIo", after="OpenForWriting"))
BATCH_WRITE_FAILURE_AT = Where("WriteBatchFile", ["RunConversion", START_UP],
                               origin_test=at_return_from("CheckIo", after="EndWrite"))
BATCH_CLOSE_FAILURE_AT = Where("WriteBatchFile", ["RunConversion", START_UP],
                               origin_test=at_return_from("CheckIo", after="CloseChannel"))


def at(where):
    """A Case.then that checks the report's addresses against `where`."""
    return lambda result, runner: where.problems(runner.binary, result.addresses)


def convert_size(runner, size):
    """Runs the tool for one row (name, width mm, height mm, width pt,
    height pt); returns its Result and the problems with its report lines
    and konv.bat."""
    from tool import check
    _, width_mm, height_mm, width_pt, height_pt = size
    result = runner.run(args=[f"{width_mm}.0000", f"{height_mm}.0000"])
    problems = check(result, status=0, konv=batch_line(width_pt, height_pt),
                     stdout=conversion_output(width_mm, height_mm, width_pt, height_pt))
    return result, problems


def numbers(text):
    """The numbers in a text, as floats."""
    return [float(x) for x in re.findall(rb"[-+]?(?:\d+\.?\d*|\.\d+)", text)]


def page_boxes(pdf):
    """The MediaBox numbers of every page object of a PDF file: looked for
    in the file as written, then in every deflated stream (pages packed in
    object streams)."""
    texts = [pdf]
    for match in re.finditer(rb"stream\r?\n(.*?)endstream", pdf, re.DOTALL):
        try:
            texts.append(zlib.decompressobj().decompress(match.group(1)))
        except zlib.error:
            pass
    return [numbers(box.group(1)) for text in texts
            for box in re.finditer(rb"/MediaBox\s*\[([^\]]*)\]", text)]
