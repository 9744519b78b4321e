"""Runs of `datvista --put` for the end-to-end tests, the pictures an editor
would save (through PIL, which writes BMP and PNG files as editors do), and
TIM images built byte by byte for the cases the generator's set lacks."""

import os
import random
import shutil
import struct
import subprocess

import e2e_util

try:
    from PIL import Image
except ImportError:  # python3-pil is installed by tools/install-deps
    Image = None

BANNER = e2e_util.console_bytes(e2e_util.BANNER)
CANNOT_WRITE = e2e_util.console_bytes("\nﾌｧｲﾙが書けません.\n")
USAGE_LINE = b"datvista: --put takes a pattern and two folders: datvista --put 'game/*.DAT' pictures out\n"


def environment():
    env = {k: v for k, v in os.environ.items()
           if k not in e2e_util.LOCALE_VARIABLES + ("DATVISTA_EMS_KB", "DATVISTA_SCREEN", "DATVISTA_TRACE")}
    env["LC_ALL"] = "C"
    return env


def put(work, pattern, pictures, out, preexec_fn=None):
    """datvista --put PATTERN PICTURES OUT from inside `work`; the completed process."""
    return subprocess.run([e2e_util.BIN, "--put", pattern, pictures, out], cwd=work, env=environment(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300, preexec_fn=preexec_fn)


def start_put(work, pattern, pictures, out, preexec_fn=None):
    return subprocess.Popen([e2e_util.BIN, "--put", pattern, pictures, out], cwd=work, env=environment(),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=preexec_fn)


def convert(work, pattern, out):
    """datvista -c PATTERN OUT into a fresh folder OUT (under `work`)."""
    shutil.rmtree(os.path.join(work, out), ignore_errors=True)
    os.makedirs(os.path.join(work, out))
    done = subprocess.run([e2e_util.BIN, "-c", pattern, out], cwd=work, env=environment(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    assert done.returncode in (0, 3), done.stderr
    return done


def archive_line(name, summary):
    """An archive's console line: its name, the summary at column 16."""
    return ("%s%s\t%s\n" % (name, "" if len(name) >= 8 else "\t", summary)).encode()


def put_stdout(lines):
    return BANNER + b"\n" + b"".join(lines) + b"\n"


def refused_stderr(lines):
    """Standard error of a run refused for `lines` (problems, without the
    "datvista: " each starts with)."""
    end = "--put: %d problem%s: no archive written" % (len(lines), "" if len(lines) == 1 else "s")
    return "".join("datvista: %s\n" % line for line in list(lines) + [end]).encode()


def fresh_folder(work, name, files=None):
    """The folder `name` under `work`, made anew, holding `files` (name: bytes)."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    for file, data in (files or {}).items():
        write(os.path.join(folder, file), data)
    return folder


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def colours(path):
    """A picture file's pixels as (r, g, b), top row first, with its size."""
    with Image.open(path) as image:
        rgb = image.convert("RGB")
        return rgb.size, list(rgb.getdata())


def doubled(size, pixels):
    """A picture of the archive's own height line-doubled, as -c writes it."""
    w, h = size
    rows = [pixels[y * w:(y + 1) * w] for y in range(h)]
    return (w, 2 * h), [p for row in rows for p in row + row]


def halved(image):
    """A line-doubled picture at the archive's own height: every second row."""
    w, h = image.size
    out = image.crop((0, 0, w, h // 2))
    out.putdata([image.getpixel((x, 2 * y)) for y in range(h // 2) for x in range(w)])
    return out


def widen(v):
    """A 5-bit channel as the converter widens it."""
    return v * 255 // 31


def tim(bits, units, rows, tables, seed, special_colours=()):
    """A TIM image of `bits` (4 or 8) with `tables` colour tables of random
    colours (`special_colours` words first: black with and without bit 15, ...)
    and random pixels; `units` 16-bit units a row."""
    rng = random.Random(seed)
    entries = 16 if bits == 4 else 256
    words = list(special_colours) + [rng.randrange(0x10000) for _ in range(entries * tables - len(special_colours))]
    clut = struct.pack("<%dH" % len(words), *words)
    pixels = rng.randbytes(units * 2 * rows)
    head = struct.pack("<IIIHHHH", 0x10, 8 if bits == 4 else 9, 12 + len(clut), 0, 480, entries, tables)
    return head + clut + struct.pack("<IHHHH", 12 + len(pixels), 0, 0, units, rows) + pixels


def rgb_of(image):
    """A picture's pixels as (r, g, b), transparent ones (alpha 0) as black,
    as the converter shows them."""
    if image.mode in ("RGBA", "LA") or (image.mode == "P" and "transparency" in image.info):
        rgba = image.convert("RGBA")
        return [(0, 0, 0) if a == 0 else (r, g, b) for r, g, b, a in rgba.getdata()]
    return list(image.convert("RGB").getdata())


def reordered(image, seed):
    """An indexed picture with its palette's entries in another order, its
    pixels the same colours: as editors that sort or rebuild a palette save it."""
    palette = image.getpalette()[:768]
    order = list(range(len(palette) // 3))
    random.Random(seed).shuffle(order)
    place = {old: new for new, old in enumerate(order)}
    out = Image.new("P", image.size)
    out.putpalette([c for old in order for c in palette[3 * old:3 * old + 3]])
    out.putdata([place[p] for p in image.getdata()])
    return out


def shrunk(image):
    """An indexed picture whose palette holds only the colours its pixels
    show, each once, in the order met: as ImageMagick writes one."""
    rgb = image.convert("RGB")
    colours = []
    seen = {}
    for c in rgb.getdata():
        if c not in seen:
            seen[c] = len(colours)
            colours.append(c)
    out = Image.new("P", image.size)
    out.putpalette([v for c in colours for v in c])
    out.putdata([seen[c] for c in rgb.getdata()])
    return out


def quantized(image):
    """The picture's colours given a palette made anew by PIL's quantizer."""
    return image.convert("RGB").quantize(256)


def table_words(archive_bytes, entry):
    """A picture's colour table as the archive holds it, from its manifest entry."""
    count = 16 if entry["bits"] == 4 else 256
    return list(struct.unpack_from("<%dH" % count, archive_bytes, entry["clut"]))


def exported(bmp_path, words):
    """The picture as an indexed PNG at the archive's height: its whole table
    widened as -c widens it, alpha 0 for the entries 0x0000 (tRNS)."""
    with Image.open(bmp_path) as image:
        native = halved(image)
    native.putpalette([widen((w >> s) & 31) for w in words for s in (0, 5, 10)])
    native.info["transparency"] = bytes(0 if w == 0 else 255 for w in words)
    return native


def save(image, path, **options):
    """Saves an image as its name says, keeping an indexed image's tRNS."""
    if image.mode == "P" and "transparency" in image.info and path.endswith(".png"):
        options.setdefault("transparency", image.info["transparency"])
    image.save(path, **options)
