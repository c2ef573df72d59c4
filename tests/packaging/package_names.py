"""Where the package tests find the packages that cpack made."""

# The Debian packages of the one program, by architecture.
DEB_ARCHITECTURES = ("i386", "amd64")


def deb_path(options, architecture):
    return options.package_dir / f"mkkonv_{options.package_version}_{architecture}.deb"


def zip_path(options):
    return options.package_dir / f"mkkonv-{options.package_version}-win32.zip"
