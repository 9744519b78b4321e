"""Generated TIM archives with one or more header fields overwritten: sizes
zero, at and past the frame buffer's limits, table counts and colour-block
lengths that disagree, wrong identifiers and flags. The converter must end
normally and write exactly what the model reads from the altered bytes."""

import os
import struct
import unittest

import convert_support as support
import e2e_util

# Header fields by name: (offset from the TIM's first byte, struct format).
# W and H follow the colour block, so they are placed by the block length
# in force when they are written.
FIELDS = {"id": (0, "<H"), "id_high": (2, "<H"), "flags": (4, "<H"), "flags_high": (6, "<H"),
          "L": (8, "<I"), "T": (18, "<H")}

CASES = [
    # archive, entry, what the change does, changes in order
    ("CONFIG.DAT", 0, "width zero", [("W", 0)]),
    ("CONFIG.DAT", 0, "height zero", [("H", 0)]),
    ("CONFIG.DAT", 0, "width one past the frame buffer", [("W", 1025)]),
    ("CONFIG.DAT", 0, "height one past the frame buffer", [("H", 513)]),
    ("CONFIG.DAT", 0, "width and height at their largest", [("W", 0xFFFF), ("H", 0xFFFF)]),
    ("CONFIG.DAT", 0, "widest 4-bit picture, rows past the end", [("W", 1024)]),
    ("SLOT.DAT", 0, "widest and tallest 8-bit picture", [("W", 1024), ("H", 512)]),
    ("CONFIG.DAT", 0, "no colour table counted", [("T", 0)]),
    ("CONFIG.DAT", 0, "two tables counted, one held", [("T", 2)]),
    ("CONFIG.DAT", 0, "largest table count, one held", [("T", 0xFFFF)]),
    ("JUKE.DAT", 0, "three tables counted, two held", [("L", 12 + 2 * 32), ("W", 33), ("H", 63)]),
    ("CONFIG.DAT", 0, "colour block length zero", [("L", 0)]),
    ("CONFIG.DAT", 0, "colour block shorter than its head", [("L", 11)]),
    ("CONFIG.DAT", 0, "colour block length 2 GiB", [("L", 0x7FFFFFFF)]),
    ("CONFIG.DAT", 0, "colour block length 4 GiB", [("L", 0xFFFFFFFF)]),
    ("CONFIG.DAT", 0, "16-bit flags", [("flags", 2)]),
    ("CONFIG.DAT", 0, "24-bit flags", [("flags", 3)]),
    ("CONFIG.DAT", 0, "4-bit without colour tables", [("flags", 0)]),
    ("CONFIG.DAT", 0, "8-bit without colour tables", [("flags", 1)]),
    ("CONFIG.DAT", 0, "unknown flags", [("flags", 0x0108)]),
    ("CONFIG.DAT", 0, "4-bit TIM read as 8-bit", [("flags", 9)]),
    ("CONFIG.DAT", 0, "flags high half set", [("flags_high", 0xFFFF)]),
    ("CONFIG.DAT", 0, "wrong identifier", [("id", 0x0011)]),
    ("CONFIG.DAT", 0, "identifier high half set", [("id_high", 1)]),
    ("MEMO.DAT", 0, "two-table first entry skipped: no spare number taken", [("W", 0)]),
    ("TEL.DAT", 1, "middle entry too tall: later entry keeps its index", [("H", 0x8000)]),
]


def alter(data, start, changes):
    """`data` with the TIM at `start` changed field by field."""
    out = bytearray(data)
    block = struct.unpack_from("<I", out, start + 8)[0]
    for field, value in changes:
        if field in ("W", "H"):
            at, fmt = start + 16 + block + (0 if field == "W" else 2), "<H"
        else:
            at, fmt = start + FIELDS[field][0], FIELDS[field][1]
            if field == "L":
                block = value
        struct.pack_into(fmt, out, at, value)
    return bytes(out)


class MalformedHeaders(unittest.TestCase):
    def test_altered_headers(self):
        root = support.scratch_dir(self)
        source = os.path.join(root, "generated")
        manifest = support.generate(source, "CONFIG,SLOT,JUKE,MEMO,TEL")
        for name, entry, what, changes in CASES:
            with open(os.path.join(source, name), "rb") as f:
                data = alter(f.read(), manifest[name]["entries"][entry]["offset"], changes)
            support.check_altered_archive(self, root, name, manifest[name], data, entry=entry, change=what)


if __name__ == "__main__":
    e2e_util.main()
