"""The dates in the packages: the one every entry must carry, and the dates
that the entries of a Debian package and of a ZIP carry."""

import calendar
import io
import subprocess
import tarfile
import zipfile


def expected_date(source):
    """The last commit's time when `source` is a git checkout of its own;
    otherwise the time of the changelog's latest entry, as dpkg reads it."""
    if (source / ".git").exists():
        command = ["git", "-C", str(source), "log", "-1", "--format=%ct"]
    else:
        command = ["dpkg-parsechangelog", "-l", str(source / "docs/changelog"),
                   "-S", "Timestamp"]
    return int(subprocess.run(command, capture_output=True, text=True, check=True).stdout)


def ar_members(package):
    """(name, date, bytes) of each member of a .deb, an ar archive."""
    data = package.read_bytes()
    assert data.startswith(b"!<arch>\n")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        name, date, size = header[:16].decode().strip(), int(header[16:28]), int(header[48:58])
        members.append((name.rstrip("/"), date, data[at + 60:at + 60 + size]))
        at += 60 + size + size % 2
    return members


def deb_entry_dates(package):
    """{entry: date} for each member of the package and each entry of the
    tar archives in it, named member:entry."""
    dates = {}
    for name, date, content in ar_members(package):
        dates[name] = date
        if ".tar" in name:
            with tarfile.open(fileobj=io.BytesIO(content)) as archive:
                for entry in archive.getmembers():
                    dates[f"{name}:{entry.name}"] = entry.mtime
    return dates


def zip_entry_dates(package):
    """{entry: (date, time)} of a ZIP: `date` from the entry's extended
    timestamp (seconds since 1970), `time` the entry's DOS date and time as
    seconds since 1970 when read as UTC."""
    dates = {}
    with zipfile.ZipFile(package) as archive:
        for info in archive.infolist():
            extended = None
            extra, at = info.extra, 0
            while at + 4 <= len(extra):
                tag = int.from_bytes(extra[at:at + 2], "little")
                size = int.from_bytes(extra[at + 2:at + 4], "little")
                if tag == 0x5455 and size >= 5 and extra[at + 4] & 1:
                    extended = int.from_bytes(extra[at + 5:at + 9], "little")
                at += 4 + size
            dates[info.filename] = (extended, calendar.timegm(info.date_time + (0, 0, 0)))
    return dates


def zip_time(date):
    """The DOS date and time that a ZIP entry dated `date` carries, read as
    UTC: to the even second below."""
    return date - date % 2
