"""The BMP files of converter runs of the real program: read back by an
independent reader (PIL), and the runs that a file which cannot be created or
written ends, with every picture written before it complete."""

import errno
import json
import os
import resource
import signal
import struct
import subprocess
import unittest

import e2e_util as util

try:
    from PIL import Image
except ImportError:
    Image = None

CANNOT_WRITE = "\nﾌｧｲﾙが書けません."


def convert(work, limit=None, timeout=300):
    """Converter run of work/in/*.DAT into work/out, the size of every file it
    writes held to `limit` bytes when given, as `ulimit -f` holds it (SIGXFSZ
    left at its default action, which ends the process)."""
    def hold_file_size():
        if limit is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    return subprocess.run([util.BIN, "-c", os.path.join(work, "in", "*.DAT"), out], cwd=work,
                          env=dict(os.environ, LC_ALL="C"), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout, preexec_fn=hold_file_size)


def generate(work, names):
    """The generator's archives `names` in work/in; the manifest's pictures
    with the archive bytes each stands in."""
    folder = os.path.join(work, "in")
    os.makedirs(folder)
    util.generate(folder, names)
    with open(os.path.join(folder, "manifest.json")) as f:
        archives = json.load(f)["archives"]
    pictures = []
    for archive in archives:
        with open(os.path.join(folder, archive["name"]), "rb") as f:
            data = f.read()
        pictures += [(pic, data) for pic in archive["pictures"]]
    return pictures


def source_indexes(pic, data):
    """The picture's pixel indexes as the reader should see them: top row
    first, every source row twice; bytes past the archive's end are zero."""
    w, h, at = pic["width"], pic["height"], pic["pixels"]
    row_bytes = w // 2 if pic["bits"] == 4 else w
    rows = []
    for r in range(h):
        raw = data[at + r * row_bytes:at + (r + 1) * row_bytes].ljust(row_bytes, b"\0")
        if pic["bits"] == 4:
            row = [nibble for byte in raw for nibble in (byte & 15, byte >> 4)]
        else:
            row = list(raw)
        rows += [row, row]
    return [index for row in rows for index in row]


def source_colours(pic, data):
    """The picture's colour table as red, green, blue: 15-bit colours, red in
    the low bits, each channel widened to 8 bits."""
    colours = []
    for i in range(16 if pic["bits"] == 4 else 256):
        at = pic["clut"] + 2 * i
        c = struct.unpack_from("<H", data, at)[0] if at + 2 <= len(data) else 0
        colours.append(tuple((c >> shift & 31) * 255 // 31 for shift in (0, 5, 10)))
    return colours


def bmp_size_field(path):
    with open(path, "rb") as f:
        return struct.unpack("<2sI", f.read(6))[1]


@unittest.skipIf(Image is None, "python3-pil is not installed")
class ReadBackByPil(unittest.TestCase):
    def test_every_picture_reads_back_with_its_indexes_and_colours(self):
        work = util.scratch_dir(self, "bmp-")
        # 4-bit and 8-bit, strides with and without fill, a 2 x 1 and a 1276-wide picture.
        pictures = generate(work, ["JUKE.DAT", "SLOT.DAT", "SAVELOAD.DAT", "TEL.DAT"])
        run = convert(work)
        self.assertEqual(run.returncode, 0, run.stdout)
        for pic, data in pictures:
            with self.subTest(picture=pic["name"]):
                image = Image.open(os.path.join(work, "out", pic["name"]))
                self.assertEqual((image.format, image.mode), ("BMP", "P"))
                self.assertEqual(image.size, (pic["width"], 2 * pic["height"]))
                indexes = list(image.getdata())
                self.assertEqual(indexes, source_indexes(pic, data))
                palette = image.getpalette()
                table = source_colours(pic, data)
                for index in set(indexes):
                    self.assertEqual(tuple(palette[3 * index:3 * index + 3]), table[index], index)


class WritesThatFail(unittest.TestCase):
    def test_file_size_limit_ends_the_run_and_leaves_the_earlier_file_alone(self):
        work = util.scratch_dir(self, "bmp-")
        # JUKE.DAT's three small pictures come first; TITLE.bmp does not fit.
        pictures = generate(work, ["JUKE.DAT", "TITLE.DAT"])
        out = os.path.join(work, "out")
        os.mkdir(out)
        title = os.path.join(out, "TITLE.bmp")
        with open(title, "wb") as f:
            f.write(b"the earlier picture")
        limit = 100000
        run = convert(work, limit)
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stdout.endswith(util.console_bytes(CANNOT_WRITE) + b"\n"), run.stdout)
        juke = [p["name"] for p, _ in pictures if p["name"].startswith("JUKE")]
        self.assertEqual(len(juke), 3)
        for name in juke:
            path = os.path.join(out, name)
            self.assertEqual(os.path.getsize(path), bmp_size_field(path), name)
        self.assertEqual(run.stderr, util.error_line(title, errno.EFBIG))
        with open(title, "rb") as f:
            self.assertEqual(f.read(), b"the earlier picture")
        self.assertEqual(sorted(os.listdir(out)), sorted(p["name"] for p, _ in pictures), "no temporary file left")

    def test_what_lies_under_a_pictures_name_is_replaced_not_written_through(self):
        # A FIFO (which nobody reads: no open may block), a link to a file
        # outside and a dangling link: each becomes the picture, and a link's
        # target is left alone.
        work = util.scratch_dir(self, "bmp-")
        generate(work, ["TITLE.DAT"])
        outside = os.path.join(work, "outside")
        with open(outside, "wb") as f:
            f.write(b"not a picture")
        for kind in ("fifo", "link", "dangling"):
            with self.subTest(kind=kind):
                out = os.path.join(work, "out-" + kind)
                os.mkdir(out)
                title = os.path.join(out, "TITLE.bmp")
                if kind == "fifo":
                    os.mkfifo(title)
                else:
                    os.symlink(outside if kind == "link" else os.path.join(work, "gone"), title)
                run = subprocess.run([util.BIN, "-c", os.path.join(work, "in", "TITLE.DAT"), out],
                                     env=dict(os.environ, LC_ALL="C"), stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=60)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertFalse(os.path.islink(title))
                self.assertEqual(os.path.getsize(title), bmp_size_field(title))
                self.assertEqual(os.listdir(out), ["TITLE.bmp"])
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), b"not a picture")
        self.assertFalse(os.path.exists(os.path.join(work, "gone")))

    def test_an_archive_is_never_written_over(self):
        # TITLE.bmp read as an archive (its base name TITLE) would be converted
        # onto its own name; a link in the output folder may name it too.
        work = util.scratch_dir(self, "bmp-")
        util.generate(work, ["TITLE.DAT"])
        os.rename(os.path.join(work, "TITLE.DAT"), os.path.join(work, "TITLE.bmp"))
        with open(os.path.join(work, "TITLE.bmp"), "rb") as f:
            archive = f.read()
        out = os.path.join(work, "out")
        os.mkdir(out)
        os.symlink(os.path.join(work, "TITLE.bmp"), os.path.join(out, "TITLE.bmp"))
        cases = [(["-c", "TITLE.bmp"], "./TITLE.bmp"), (["-c", "TITLE.bmp", "out"], "out/TITLE.bmp")]
        for args, shown in cases:
            for ems_kb in ("0", "65536"):
                with self.subTest(args=args, ems_kb=ems_kb):
                    run = subprocess.run([util.BIN] + args, cwd=work, stdin=subprocess.DEVNULL,
                                         env=dict(os.environ, LC_ALL="C", DATVISTA_EMS_KB=ems_kb),
                                         capture_output=True, timeout=60)
                    self.assertEqual(run.returncode, 1)
                    self.assertTrue(run.stdout.endswith(b"TITLE.bmp" + util.console_bytes(util.CANNOT_CREATE) + b"\n"),
                                    run.stdout)
                    self.assertEqual(run.stderr, ("datvista: %s: is the archive being read\n" % shown).encode())
                    with open(os.path.join(work, "TITLE.bmp"), "rb") as f:
                        self.assertEqual(f.read(), archive, "the archive is untouched")

    def test_file_that_cannot_be_created_ends_the_run(self):
        work = util.scratch_dir(self, "bmp-")
        pictures = generate(work, ["JUKE.DAT"])
        names = [p["name"] for p, _ in pictures]
        os.makedirs(os.path.join(work, "out", names[1]))  # a folder where the file should go
        run = convert(work)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, util.error_line(os.path.join(work, "out", names[1]), errno.EISDIR))
        self.assertTrue(run.stdout.endswith(util.console_bytes(util.CANNOT_CREATE) + b"\n"), run.stdout)
        first = os.path.join(work, "out", names[0])
        self.assertEqual(os.path.getsize(first), bmp_size_field(first))
        self.assertFalse(os.path.exists(os.path.join(work, "out", names[2])), "the run went on")


if __name__ == "__main__":
    util.main()
