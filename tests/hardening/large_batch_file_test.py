"""An existing konv.bat larger than 2 GiB, which a 32-bit program opens only
with large-file support: each build opens it, empties it and writes the
batch line, as it does with any existing konv.bat."""

import os

from expected import batch_line_mm, conversion_output_mm
from tool import ABSENT

ARGS = ["210.0000", "297.0000"]

# Around the program, once c:\dokwan is ready: konv.bat made a sparse file
# of 3 GiB (no block of it written) with a second name, the program run,
# and then the size of the file under that second name written down. A file
# that the program failed to empty is emptied before the runner reads
# konv.bat, which it would otherwise read whole.
AROUND = r'''
konv=$1 big=$2 size=$3
shift 3
truncate -s 3G "$konv" && ln "$konv" "$big" || exit 125
"$@"
status=$?
stat -c %s "$big" > "$size"
[ "$(cat "$size")" -le 4096 ] || truncate -s 0 "$big"
rm -f "$big"
exit $status
'''


def test_a_konv_bat_of_3_gib_is_replaced(runner, tmp_path):
    drive_c = runner._drive_c(str(tmp_path))  # the Wine runner's own prefix, else this one
    konv = os.path.join(drive_c, "dokwan", "konv.bat")
    size = tmp_path / "size"
    # The second name shows that the line went into that very file, and not
    # into a new one in its place.
    names = [konv, os.path.join(drive_c, "big konv.bat"), str(size)]
    r = runner.run(args=ARGS, before=ABSENT, prefix=str(tmp_path),
                   wrap_argv=lambda argv: ["sh", "-c", AROUND, "sh", *names, *argv])
    line = batch_line_mm(210, 297)
    assert (r.status, r.stdout, r.stderr) == (0, conversion_output_mm(210, 297), b"")
    assert (size.read_text(), r.konv) == (f"{len(line)}\n", line)
