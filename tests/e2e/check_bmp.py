#!/usr/bin/env python3
"""Reads a BMP with PIL and compares it with what the writer meant to write.

    check_bmp.py PICTURE.bmp EXPECTED.json

EXPECTED.json: {"width": w, "height": h, "rows": [[index, ...] top row first],
"palette": [[r, g, b], ...]}. Exit 0 when everything matches, 1 with the
differences on stderr, 77 when PIL is not installed.
"""
import json
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(77)


def main():
    picture, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path) as f:
        expected = json.load(f)
    image = Image.open(picture)
    image.load()
    errors = []
    if image.format != "BMP":
        errors.append(f"format {image.format}")
    if image.size != (expected["width"], expected["height"]):
        errors.append(f"size {image.size}")
    if image.mode != "P":
        errors.append(f"mode {image.mode}")
    if errors:
        sys.exit("\n".join(errors))
    colours = image.convert("RGB")
    for y, row in enumerate(expected["rows"]):
        for x, index in enumerate(row):
            got = image.getpixel((x, y))
            if got != index:
                errors.append(f"index at ({x}, {y}): {got}, expected {index}")
            rgb = list(colours.getpixel((x, y)))
            if rgb != expected["palette"][index]:
                errors.append(f"colour at ({x}, {y}): {rgb}, expected {expected['palette'][index]}")
    if errors:
        sys.exit("\n".join(errors[:20]))


if __name__ == "__main__":
    main()
