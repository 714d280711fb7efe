#!/usr/bin/env python3
"""Builds examples/sales.xlsx from the readable parts under examples/src/.

A development convenience, not a product dependency: run it after editing a
part. The entries are written in a fixed order with a fixed timestamp, so the
output only changes when a part does.
"""
import pathlib
import sys
import zipfile
import xml.dom.minidom

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE / "src"
TARGET = HERE / "sales.xlsx"

# Content types first, as spreadsheet programs write them.
ORDER = [
    "[Content_Types].xml",
    "_rels/.rels",
    "docProps/core.xml",
    "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels",
    "xl/theme/theme1.xml",
    "xl/styles.xml",
    "xl/sharedStrings.xml",
    "xl/worksheets/sheet1.xml",
    "xl/worksheets/_rels/sheet1.xml.rels",
    "xl/worksheets/sheet2.xml",
    "xl/worksheets/sheet3.xml",
]


def main() -> int:
    found = sorted(p.relative_to(SOURCE).as_posix() for p in SOURCE.rglob("*") if p.is_file())
    missing = [name for name in ORDER if name not in found]
    extra = [name for name in found if name not in ORDER]
    if missing or extra:
        print(f"parts missing: {missing}, parts not listed: {extra}", file=sys.stderr)
        return 1
    with zipfile.ZipFile(TARGET, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in ORDER:
            data = (SOURCE / name).read_bytes()
            xml.dom.minidom.parseString(data)  # every part must be well-formed
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 5, 9, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    print(f"wrote {TARGET.relative_to(HERE.parent)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
