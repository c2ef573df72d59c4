"""README.txt's steps as the ZIP gives them, followed under Wine by a user
who starts the command prompt from a Linux shell, on drive Z:.

The ZIP is unpacked into C:\\ as the README says, and the README's batch
file is saved where it says, with its lines; c:\\dokwan does not exist yet.
Every command that the README shows after a cmd.exe prompt ("C:\\...> ")
then runs, in the README's order, in one `wine cmd` that reads them as
typed. A command must print the lines shown under it; one shown without
lines must print nothing but the lines of a batch file, which the prompt
shows as it runs them. The recording stand-in gswin32.exe sits where
konv.bat looks for the interpreter; konv.bat must have started it with
its line.

Then what the README says beside its steps: its batch file without `call`
never comes back from konv.bat; this machine's Ghostscript 10 stops at
.setpdfwrite with an empty page, and runs the line with the README's
GS_OPTIONS; as root, Wine lets mkkonv.exe replace a read-only konv.bat."""

import os
import pathlib
import re
import shutil
import subprocess
import zipfile

import pytest

import a4_run
from expected import page_boxes
from package_names import zip_path

PROMPT = re.compile(r"[A-Z]:\\[^>]*> (?P<command>.*)")
SHOWN_PROMPT = r"[A-Za-z]:\\[^>\r\n]*>"
MARK = "@@mkkonv-readme-step@@"
INTERPRETER = r"c:\program files\gs\gs8.00\bin\gswin32.exe"


def readme(options):
    with zipfile.ZipFile(zip_path(options)) as archive:
        name = f"mkkonv-{options.package_version}-win32/README.txt"
        return archive.read(name).decode("ascii").replace("\r\n", "\n")


def examples(text):
    """The README's examples: each a list of the lines of one indented
    block, without the indent."""
    blocks = re.findall(r"(?:^    .*\n)+", text, re.MULTILINE)
    return [[line[4:] for line in block.splitlines()] for block in blocks]


def steps(text):
    """(command, [lines shown under it]) for each line of an example that
    starts with a cmd.exe prompt, in the README's order."""
    found = []
    for block in examples(text):
        if not PROMPT.fullmatch(block[0]):
            continue
        for line in block:
            shown = PROMPT.fullmatch(line)
            if shown:
                found.append((shown["command"], []))
            else:
                found[-1][1].append(line)
    return found


def batch_file(text):
    """(Windows path, lines) of the README's batch file: the example that
    starts with @echo off, saved where the paragraph before it names."""
    lines = next(block for block in examples(text) if block[0] == "@echo off")
    paragraph = text[:text.index("\n    @echo off\n")].split("\n\n")[-1]
    return re.findall(r"[A-Z]:\\\S+\.bat", paragraph)[-1], lines


def drive_c_path(prefix, windows_path):
    drive, rest = windows_path.split(":\\", 1)
    assert drive.upper() == "C"
    return prefix / "drive_c" / pathlib.PureWindowsPath(rest).as_posix()


def interpreter_path(prefix):
    """Where konv.bat's program word leads in the prefix, in the prefix's own
    spelling of the program folder (its file names are case-blind)."""
    drive_c = prefix / "drive_c"
    program_files = next((path.name for path in sorted(drive_c.iterdir())
                          if path.name.lower() == "program files"), "Program Files")
    return drive_c.joinpath(program_files, *INTERPRETER.split("\\")[2:])


def run_wine(command, prefix, folder, stdin=None):
    """Runs a Wine program in `folder` with its output in files (the Wine
    server must not inherit a pipe of ours): (status, standard output)."""
    environment = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
    out_path = folder / "wine.stdout"
    with open(out_path, "wb") as out, open(folder / "wine.stderr", "wb") as err:
        status = subprocess.run(command, cwd=folder, env=environment,
                                stdin=stdin or subprocess.DEVNULL, stdout=out, stderr=err,
                                timeout=120).returncode
    return status, out_path.read_bytes().decode("latin-1")


def lines(output):
    return output[:-2].split("\r\n") if output else []


def take_record(program):
    """(module path, command line) of the stand-in's last start, or None."""
    record = program.with_name(program.name + ".record")
    if not record.exists():
        return None
    items = record.read_bytes().split(b"\0")
    record.unlink()
    return items[0].decode("latin-1"), items[1]


def session_outputs(transcript, count):
    """(first prompt, what each command printed) from the transcript of a
    session in which each of `count` commands is followed by `echo MARK`:
    the text before a mark is the command's prompt, its output, the line end
    that cmd adds and the prompt of the echo; the first also has the
    banner in front."""
    chunks = transcript.split(MARK + "\r\n")
    assert len(chunks) == count + 1, transcript
    chunks[0] = chunks[0][chunks[0].index("\r\n\r\n") + 2:]
    printed = []
    for chunk in chunks[:-1]:
        match = re.fullmatch(rf"\r\n({SHOWN_PROMPT})(.*)\r\n{SHOWN_PROMPT}", chunk, re.DOTALL)
        assert match, repr(chunk)
        printed.append(lines(match.group(2)))
    return re.match(rf"\r\n({SHOWN_PROMPT})", chunks[0]).group(1), printed


@pytest.fixture(scope="module")
def prefix():
    return pathlib.Path(os.environ["WINEPREFIX"])


@pytest.fixture(scope="module")
def placed(options, prefix):
    """The ZIP unpacked into C:\\, the stand-in interpreter installed, the
    README's batch file saved and c:\\dokwan gone; all taken away after."""
    drive_c = prefix / "drive_c"
    shutil.rmtree(drive_c / "dokwan", ignore_errors=True)
    with zipfile.ZipFile(zip_path(options)) as archive:
        archive.extractall(drive_c)
        unpacked = drive_c / archive.namelist()[0].split("/")[0]
    program = interpreter_path(prefix)
    created = None
    for folder in [program.parent, *program.parent.parents]:
        if folder.exists():
            break
        created = folder
    program.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(options.standin, program)
    path, batch_lines = batch_file(readme(options))
    drive_c_path(prefix, path).write_bytes("".join(f"{line}\r\n" for line in batch_lines)
                                           .encode("ascii"))
    try:
        yield {"program": program, "tool": unpacked / "mkkonv.exe", "batch": path}
    finally:
        shutil.rmtree(unpacked, ignore_errors=True)
        if created:
            shutil.rmtree(created, ignore_errors=True)
        else:
            program.unlink(missing_ok=True)
            take_record(program)


@pytest.fixture(scope="module")
def followed(options, prefix, placed, tmp_path_factory):
    """The README's steps typed into one command prompt started in a Linux
    folder: the steps, the first prompt, what each step printed, the
    stand-in's record and konv.bat afterwards."""
    session = steps(readme(options))
    folder = tmp_path_factory.mktemp("linux-shell")
    typed = folder / "typed"
    typed.write_bytes("".join(f"{command}\r\necho {MARK}\r\n"
                              for command, _ in session).encode("ascii"))
    with open(typed, "rb") as stdin:
        _, transcript = run_wine(["wine", "cmd"], prefix, folder, stdin=stdin)
    first_prompt, printed = session_outputs(transcript, len(session))
    konv = prefix / "drive_c/dokwan/konv.bat"
    return {"steps": session, "first prompt": first_prompt, "printed": printed,
            "record": take_record(placed["program"]),
            "konv": konv.read_bytes() if konv.exists() else None}


def test_each_step_prints_what_the_readme_shows(followed, placed):
    wrong = []
    for (command, shown), printed in zip(followed["steps"], followed["printed"]):
        runs_batch = command.split()[0].lower().endswith(".bat")
        if shown:
            fine = printed == shown
        elif runs_batch:
            fine = all(line == "" or re.match(SHOWN_PROMPT, line) for line in printed)
        else:
            fine = printed == []
        if not fine:
            wrong.append((command, shown, printed))
    assert wrong == []
    # The steps that make a run, so that a README without them fails here.
    commands = [command for command, _ in followed["steps"]]
    batch_name = pathlib.PureWindowsPath(placed["batch"]).stem
    for needed in ("md c:\\dokwan", "mkkonv 210.0000 297.0000", "c:\\dokwan\\konv.bat",
                   batch_name):
        assert needed in commands
    assert any(command.startswith("cd /d ") for command in commands)
    # The premise of cd /d: this prompt starts on another drive than C:.
    assert followed["first prompt"].startswith("Z:\\")


def test_konv_bat_starts_the_interpreter_with_its_line(followed):
    assert followed["konv"] == a4_run.BATCH_LINE
    assert followed["record"] is not None, "konv.bat did not start gswin32.exe"
    module, command_line = followed["record"]
    assert (module.lower(), command_line) == (INTERPRETER, a4_run.BATCH_LINE)


def test_batch_file_without_call_does_not_come_back(followed, placed, prefix, tmp_path):
    path = placed["batch"]
    written = drive_c_path(prefix, path).read_bytes().decode("ascii").split("\r\n")
    assert any(line.lower().startswith("call ") for line in written)
    without = drive_c_path(prefix, path).with_name("without-call.bat")
    without.write_bytes("\r\n".join(line[5:] if line.lower().startswith("call ") else line
                                    for line in written).encode("ascii"))
    shown = {}
    for name, windows_path in (("as written", path),
                               ("without call", str(pathlib.PureWindowsPath(path)
                                                    .with_name(without.name)))):
        status, output = run_wine(["wine", "cmd", "/c", windows_path], prefix, tmp_path)
        assert take_record(placed["program"]) is not None, f"{name}: konv.bat did not run"
        shown[name] = lines(output)
    as_written, cut = shown["as written"], shown["without call"]
    assert as_written[:len(cut)] == cut and len(as_written) > len(cut)


def interpret(line, folder, environment):
    """The batch line's switches given to this machine's `gs` in `folder`,
    for c:\\dokwan: (status, output, page sizes, text of the pages)."""
    switches = line.decode("ascii").split("gswin32 ", 1)[1]
    argv = ["gs", *switches.replace("c:\\dokwan\\", f"{folder}/").split()]
    (folder / "temp.pdf").unlink(missing_ok=True)
    result = subprocess.run(argv, cwd=folder, env=environment, capture_output=True,
                            text=True, timeout=120)
    pdf = folder / "temp.pdf"
    if not pdf.exists():
        return result.returncode, result.stdout + result.stderr, None, None
    text = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite",
                           "-sOutputFile=-", str(pdf)], capture_output=True, text=True,
                          env=environment, timeout=120).stdout
    return (result.returncode, result.stdout + result.stderr, page_boxes(pdf.read_bytes()),
            text.strip())


@pytest.mark.skipif(shutil.which("gs") is None, reason="gs is not installed (setup installs it)")
def test_ghostscript_10_runs_the_line_with_the_readmes_gs_options(followed, tmp_path):
    version = subprocess.run(["gs", "--version"], capture_output=True, text=True).stdout
    if int(version.split(".")[0]) < 10:
        pytest.skip(f"Ghostscript {version.strip()}: the README's words are about 10")
    settings = [command.split("=", 1)[1] for command, _ in followed["steps"]
                if command.startswith("set GS_OPTIONS=")]
    assert len(settings) == 1
    assert followed["konv"] is not None, "the README's steps wrote no konv.bat"
    (tmp_path / "temp.ps").write_bytes(b"%!PS\n/Helvetica findfont 10 scalefont setfont\n"
                                       b"5 5 moveto (mkkonv) show showpage\n")
    environment = {name: value for name, value in os.environ.items() if name != "GS_OPTIONS"}
    status, said, sizes, text = interpret(followed["konv"], tmp_path, environment)
    assert status != 0 and "Error: /undefined in .setpdfwrite" in said
    assert (sizes, text) == ([[0, 0, 595, 842]], "")
    status, said, sizes, text = interpret(followed["konv"], tmp_path,
                                          dict(environment, GS_OPTIONS=settings[0]))
    assert (status, said) == (0, "")
    assert (sizes, text) == ([[0, 0, 595, 842]], "mkkonv")


@pytest.mark.skipif(os.geteuid() != 0, reason="the README's words are about root")
def test_as_root_wine_replaces_a_read_only_konv_bat(followed, placed, prefix, tmp_path):
    konv = prefix / "drive_c/dokwan/konv.bat"
    konv.write_bytes(b"old content\r\n")
    run_wine(["wine", "cmd", "/c", "attrib", "+r", "c:\\dokwan\\konv.bat"], prefix, tmp_path)
    assert konv.stat().st_mode & 0o222 == 0, "attrib +r left konv.bat writable"
    status, output = run_wine(["wine", str(placed["tool"]), *a4_run.ARGS], prefix, tmp_path)
    assert (output.encode("latin-1"), status) == (a4_run.STDOUT, 0)
    assert konv.read_bytes() == a4_run.BATCH_LINE
