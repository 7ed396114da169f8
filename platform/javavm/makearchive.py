#!/usr/bin/env python3
"""Makes the class archive: every file under FOLDER, by its path there, with a fixed date."""
import os
import sys
import zipfile


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: makearchive.py ARCHIVE FOLDER\n")
        return 2
    archive, folder = sys.argv[1], sys.argv[2]
    names = []
    for root, _, files in os.walk(folder):
        for f in files:
            names.append(os.path.relpath(os.path.join(root, f), folder).replace(os.sep, "/"))
    temporary = archive + ".part"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(names):
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as f:
                z.writestr(info, f.read())
    os.replace(temporary, archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())
