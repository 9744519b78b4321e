"""Converted pictures read back by an outside BMP decoder (ImageMagick) and
compared, pixel by pixel, with the colours the archive gives each pixel: this
checks what the files mean (row order, line doubling, nibble order, channel
order, padding), not only that they match our own encoder."""

import os
import shutil
import struct
import subprocess
import unittest

import convert_support as support
import e2e_util
import expected_bmp

CONVERT = shutil.which("convert", path="/usr/bin:/bin") or shutil.which("convert")


def expected_rgb(pic, data):
    """Top-to-bottom RGB bytes of the line-doubled picture."""
    colours = 16 if pic["bits"] == 4 else 256
    table = [struct.unpack_from("<H", expected_bmp.read(data, pic["clut"] + 2 * i, 2))[0] for i in range(colours)]
    rgb = [bytes(expected_bmp.channel(c >> s & 31) for s in (0, 5, 10)) for c in table]
    width, row_bytes = pic["width"], pic["width"] // 2 if pic["bits"] == 4 else pic["width"]
    out = bytearray()
    for r in range(pic["height"]):
        row = expected_bmp.read(data, pic["pixels"] + r * row_bytes, row_bytes)
        if pic["bits"] == 4:
            indexes = [row[x // 2] >> (4 * (x % 2)) & 15 for x in range(width)]
        else:
            indexes = list(row)
        line = b"".join(rgb[i] for i in indexes)
        out += line + line
    return bytes(out)


@unittest.skipUnless(CONVERT, "ImageMagick's convert is not installed")
class DecodedByAnOutsideReader(unittest.TestCase):
    def test_pictures_show_the_archive_colours(self):
        work = support.scratch_dir(self)
        in_dir, out_dir = os.path.join(work, "in"), os.path.join(work, "out")
        manifest = support.generate(in_dir, "ITEM,CONFIG,JUKE,SLOT,SAVELOAD,TEL")
        os.mkdir(out_dir)
        run = support.convert(work, in_dir, out_dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        for name, archive in sorted(manifest.items()):
            with open(os.path.join(in_dir, name), "rb") as f:
                data = f.read()
            for pic in archive["pictures"]:
                with self.subTest(picture=pic["name"]):
                    decoded = subprocess.run([CONVERT, os.path.join(out_dir, pic["name"]), "-depth", "8", "rgb:-"],
                                             capture_output=True, check=True).stdout
                    self.assertTrue(decoded == expected_rgb(pic, data), "pixels differ")


if __name__ == "__main__":
    e2e_util.main()
