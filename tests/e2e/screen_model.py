"""What the emulated monitor should show while the viewer waits, worked out
here from the archive bytes with a model of our own of the 256-colour screen
(nothing in this file calls or mirrors the program's code):

- every picture is line-doubled and centred on (320, 224): its top-left corner
  is (320 - w // 2, 224 - h), source row r on lines y0 + 2r and y0 + 2r + 1;
- built-in mode: a 640 x 512 frame buffer of which lines 0-463 are drawn; a row
  above line 0, below line 463 or starting right of column 639 is dropped
  whole; one that starts left of column 0 loses its first -x pixels and the
  rest starts at column 0 (a picture wider than the screen shows its middle);
  one that runs past column 639 is cut there; the monitor shows lines 0-479;
- board: a 640 x 480 surface; every pixel inside it is drawn;
- before each picture, what the previous one covered (640 x 512 before the
  first) is cleared to colour 0: on the board all of it when the new picture
  is narrower or shorter; in the built-in mode all of it when it is narrower,
  else only bands above and below it when it is shorter;
- a TIM's later colour tables only recolour the screen: nothing is drawn;
- the palette holds the last colour table read (a 16-colour table leaves
  entries 16-255 as they were), each 5-bit channel widened as v * 255 // 31.
"""

import struct

import expected_bmp

WIDTH, HEIGHT = 640, 480


def boxes_to_clear(prev, w, h, board):
    """The boxes (x, y, w, h) cleared to colour 0 before a picture of w x h
    screen lines when the previous one covered `prev` (width, lines)."""
    pw, ph = prev
    left, top = max(320 - int(pw / 2), 0), max(224 - int(ph / 2), 0)
    if board:
        return [(left, top, pw, ph)] if w < pw or h < ph else []
    if w < pw:
        return [(left, top, pw, ph)]
    if h < ph:
        band = (ph - h + 1) // 2
        return [(left, top, pw, band), (left, 224 + h // 2, pw, band)]
    return []


class Screen:
    def __init__(self, board):
        self.board = board
        self.lines = 480 if board else 512
        self.pixels = bytearray(640 * self.lines)
        self.red, self.green, self.blue = bytearray(256), bytearray(256), bytearray(256)
        self.prev = (640, 512)

    def load_table(self, data, at, colours):
        for i in range(colours):
            (c,) = struct.unpack_from("<H", expected_bmp.read(data, at + 2 * i, 2))
            self.red[i] = expected_bmp.channel(c & 31)
            self.green[i] = expected_bmp.channel(c >> 5 & 31)
            self.blue[i] = expected_bmp.channel(c >> 10 & 31)

    def fill(self, x, y, w, h):
        """Colour 0 over the box, cut to what can be drawn."""
        last_line = self.lines - 1 if self.board else 463
        if not self.board:
            w = min(w, 640)  # the built-in fill's row is one screen row
        for line in range(max(y, 0), min(y + h - 1, last_line) + 1):
            if not self.board and x > 639:
                continue
            left, right = max(x, 0), min(x + w, 640)
            if left < right:
                self.pixels[line * 640 + left:line * 640 + right] = bytes(right - left)

    def clear_for(self, w, h):
        for box in boxes_to_clear(self.prev, w, h, self.board):
            self.fill(*box)
        self.prev = (w, h)

    def put_line(self, x, y, row):
        if self.board:
            if 0 <= y < 480:
                left, right = max(x, 0), min(x + len(row), 640)
                if left < right:
                    self.pixels[y * 640 + left:y * 640 + right] = row[left - x:right - x]
        elif 0 <= y <= 463:
            if x < 0:
                row, x = row[-x:], 0
            row = row[:max(640 - x, 0)]
            if row:
                self.pixels[y * 640 + x:y * 640 + x + len(row)] = row

    def draw(self, pic, data):
        w, h, bits = pic["width"], pic["height"], pic["bits"]
        self.clear_for(w, 2 * h)
        x0, y0 = 320 - w // 2, 224 - h
        row_bytes = w // 2 if bits == 4 else w
        for r in range(h):
            raw = expected_bmp.read(data, pic["pixels"] + r * row_bytes, row_bytes)
            if bits == 4:
                row = bytearray(w)
                row[0::2] = bytes(b & 15 for b in raw)
                row[1::2] = bytes(b >> 4 for b in raw)
                row = bytes(row)
            else:
                row = raw
            self.put_line(x0, y0 + 2 * r, row)
            self.put_line(x0, y0 + 2 * r + 1, row)

    def frame(self):
        """640 x 480 RGB bytes of what the monitor shows."""
        shown = bytes(self.pixels[:640 * 480])
        rgb = bytearray(640 * 480 * 3)
        rgb[0::3] = shown.translate(bytes(self.red))
        rgb[1::3] = shown.translate(bytes(self.green))
        rgb[2::3] = shown.translate(bytes(self.blue))
        return bytes(rgb)


def shown_pictures(archive, data):
    """The model's pictures of one archive in the order they are shown, each
    with "recolour" set when it only recolours the picture before it."""
    pictures = expected_bmp.model_pictures(archive, data)
    previous = None
    for pic in pictures:
        pic["recolour"] = (archive["layout"] != "raw" and previous is not None
                           and previous["pixels"] == pic["pixels"])
        previous = pic
    return pictures


def frames(screen, archives):
    """The frame at each wait, in order, for `archives`: (manifest entry,
    bytes) in the order the run reads them. Yields (picture, frame)."""
    for archive, data in archives:
        for pic in shown_pictures(archive, data):
            screen.load_table(data, pic["clut"], 16 if pic["bits"] == 4 else 256)
            if not pic["recolour"]:
                screen.draw(pic, data)
            yield pic, screen.frame()
