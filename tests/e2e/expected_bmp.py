"""What the converter should write, worked out here from the archive bytes and
the generator's manifest, with a BMP encoder of our own: nothing in this file
calls or mirrors the program's code, so a fault there shows as a difference.

Rules of the model:
- raw layouts emit every record of the layout, whatever the archive's length;
- a TIM is read at each place of its layout; it yields pictures only when its
  20-byte header is all there, its identifier is 0x0010 with a zero high half,
  its flags are 8 or 9, and its size words give 1..1024 units and 1..512 rows;
- one picture per colour table, the first always (table 0 at offset 20), later
  ones only for tables that lie inside the colour block;
- names: in the pair and table layouts table t of entry i is picture i + t,
  unless a later entry also yields a picture of that number; such a picture
  takes instead the next number past every one the entries' pictures use,
  in the order met; a lone TIM is named after the archive unless its table
  count is above 1, then its pictures are 00, 01, ...;
- every byte the archive does not hold reads as zero.
"""

import struct

def read(data, at, size):
    """`size` bytes at `at`, zero where the archive ends."""
    return data[at:at + size].ljust(size, b"\0") if at < len(data) else bytes(size)


def u16(data, at):
    return struct.unpack_from("<H", read(data, at, 2))[0]


def u32(data, at):
    return struct.unpack_from("<I", read(data, at, 4))[0]


def out_name(archive, index):
    stem = archive.split(".")[0]
    return stem + ".bmp" if index < 0 else "%s%02x.bmp" % (stem[:6], index)


def picture(name, bits, width, height, clut, pixels):
    return {"name": name, "bits": bits, "width": width, "height": height,
            "clut": clut, "pixels": pixels}


def raw_pictures(archive):
    parts = archive["parts"]
    size = archive["record_size"]
    found = []
    for r in range(archive["records"]):
        for p, part in enumerate(parts):
            found.append(picture(out_name(archive["name"], r * len(parts) + p), part["bits"],
                                 part["width"], part["height"], r * size, r * size + part["offset"]))
    return found


def tim_tables(data, start):
    """(bits, width, height, table offsets, pixels, T) of the TIM at `start`, or None
    when it yields no picture."""
    if start + 20 > len(data):
        return None
    ident, ident_high, flags = struct.unpack_from("<HHH", data, start)
    if ident != 0x0010 or ident_high != 0 or flags not in (8, 9):
        return None
    colours = 16 if flags == 8 else 256
    block = u32(data, start + 8)
    tables = u16(data, start + 18)
    size_at = start + 16 + block
    units, rows = u16(data, size_at), u16(data, size_at + 2)
    if not (1 <= units <= 1024 and 1 <= rows <= 512):
        return None
    held = (block - 12) // (colours * 2) if block >= 12 else 0
    count = 1 + max(0, min(tables, held) - 1)
    offsets = [start + 20 + t * colours * 2 for t in range(count)]
    bits = 4 if flags == 8 else 8
    return bits, units * (4 if bits == 4 else 2), rows, offsets, size_at + 4, tables


def tim_pictures(archive, data):
    found = []
    entries = archive["entries"]
    tims = [tim_tables(data, entry["offset"]) for entry in entries]
    # The numbers i .. i + k - 1 that entry i's k pictures would take; an
    # entry without a TIM takes none, but the spare numbers start no lower
    # than its own number.
    spans = [range(e["first_index"], e["first_index"] + (len(t[3]) if t else 0)) for e, t in zip(entries, tims)]
    next_spare = max((s.stop for s in spans), default=0)
    for i, (entry, tim) in enumerate(zip(entries, tims)):
        if tim is None:
            continue
        bits, width, height, offsets, pixels, tables = tim
        for t, clut in enumerate(offsets):
            if entry["first_index"] < 0:
                index = t if tables > 1 else -1
            elif any(entry["first_index"] + t in later for later in spans[i + 1:]):
                index, next_spare = next_spare, next_spare + 1
            else:
                index = entry["first_index"] + t
            found.append(picture(out_name(archive["name"], index), bits, width, height, clut, pixels))
    return found


def model_pictures(archive, data):
    """Every picture the converter writes from `data`, the bytes of the archive
    that the manifest entry `archive` describes (possibly cut or altered)."""
    if archive["layout"] == "raw":
        return raw_pictures(archive)
    return tim_pictures(archive, data)


def damaged(archive, data):
    """Whether the converter tells the archive as damaged: shorter than its
    layout reads (a record, a TIM's pixels, an entry that starts at or past the
    end), or a TIM layout that yields no picture at all."""
    if archive["layout"] == "raw":
        return len(data) < archive["records"] * archive["record_size"]
    if not tim_pictures(archive, data):
        return True
    for entry in archive["entries"]:
        if entry["offset"] >= len(data):
            return True
        tim = tim_tables(data, entry["offset"])
        if tim:
            bits, width, height, _, pixels, _ = tim
            if pixels + height * (width // 2 if bits == 4 else width) > len(data):
                return True
    return False


def channel(v):
    return v * 255 // 31


def bmp_palette(data, at, colours):
    out = bytearray()
    for (c,) in struct.iter_unpack("<H", read(data, at, colours * 2)):
        out += bytes((channel((c >> 10) & 31), channel((c >> 5) & 31), channel(c & 31), 0))
    return bytes(out)


NIBBLE_SWAP = bytes(((b >> 4) | (b << 4)) & 0xFF for b in range(256))


def encode_bmp(pic, data):
    """The line-doubled BMP file of `pic` (a model_pictures entry) over `data`."""
    bits, width, height = pic["bits"], pic["width"], pic["height"]
    colours = 16 if bits == 4 else 256
    row_bytes = width // 2 if bits == 4 else width
    stride = (width + 7) // 8 * 4 if bits == 4 else (width + 3) // 4 * 4
    pixels_at = 54 + colours * 4
    image_size = stride * 2 * height
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", pixels_at + image_size, 0, 0, pixels_at,
                         40, width, 2 * height, 1, bits, 0, image_size, 0, 0, 0, 0)
    body = bytearray()
    pad = bytes(stride - row_bytes)
    for r in range(height - 1, -1, -1):
        row = read(data, pic["pixels"] + r * row_bytes, row_bytes)
        if bits == 4:
            row = row.translate(NIBBLE_SWAP)
        body += row + pad + row + pad
    return header + bmp_palette(data, pic["clut"], colours) + bytes(body)


def describe_difference(got, want):
    """Where two BMP files first differ, in words."""
    if len(got) != len(want):
        return "length %d, expected %d" % (len(got), len(want))
    at = next(i for i in range(len(got)) if got[i] != want[i])
    pixels_at = struct.unpack_from("<I", want, 10)[0]
    where = "header" if at < 54 else "colour table" if at < pixels_at else "pixel rows"
    return "first difference at byte %d (%s): 0x%02x, expected 0x%02x" % (at, where, got[at], want[at])
