# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""Writes a .zip again, entry for entry in the same order, each dated from the
given time (seconds since 1970, as UTC) and without the extra fields that
carry access and change times: the same files give the same bytes.

    python3 vardimox_rezip.py PACKAGE.zip SECONDS"""
import sys
import time
import zipfile


def main():
    path, seconds = sys.argv[1], int(sys.argv[2])
    # DOS times start in 1980 and have two-second steps.
    stamp = time.gmtime(max(seconds, 315532800))[:6]
    with zipfile.ZipFile(path) as old:
        entries = [(info, old.read(info)) for info in old.infolist()]
    with zipfile.ZipFile(path, "w") as new:
        for info, data in entries:
            fresh = zipfile.ZipInfo(info.filename, date_time=stamp)
            fresh.external_attr = info.external_attr
            fresh.create_system = 3
            fresh.compress_type = zipfile.ZIP_STORED if info.is_dir() else zipfile.ZIP_DEFLATED
            new.writestr(fresh, data, compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
