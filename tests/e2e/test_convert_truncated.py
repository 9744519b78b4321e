"""Archives cut short at many lengths: the converter ends normally and writes
exactly the pictures the model expects, with what the archive does not hold
read as zero bytes, and nothing outside the output folder. Each case runs with
the EMS substitute on and off, since the two read paths meet the end of the
file differently."""

import os
import unittest

import convert_support as support
import e2e_util


def tim_pixels(entry):
    """First pixel byte of a generated TIM with colour tables."""
    return entry["offset"] + 8 + entry["clut_block"] + 12


def size_words(entry):
    """Position of a generated TIM's width word."""
    return entry["offset"] + 16 + entry["clut_block"]


def cut_cases(m):
    """(archive, what the cut hits, length) for the manifest entries `m`."""
    item, bg, hito = m["ITEM.DAT"], m["BG.DAT"], m["HITO.DAT"]
    config = m["CONFIG.DAT"]["entries"][0]
    juke = m["JUKE.DAT"]["entries"][0]
    suiri = m["SUIRI.DAT"]["entries"]
    memo = m["MEMO.DAT"]["entries"]
    bj = m["BJ.DAT"]["entries"]
    tel = m["TEL.DAT"]["entries"]
    item_record = item["record_size"]
    return [
        ("ITEM.DAT", "empty archive", 0),
        ("ITEM.DAT", "inside the first colour table", 17),
        ("ITEM.DAT", "inside a row of record 5", 5 * item_record + 32 + 56 * 10 + 7),
        ("ITEM.DAT", "at a record boundary", 10 * item_record),
        ("ITEM.DAT", "one byte short", item["size"] - 1),
        ("BG.DAT", "inside a row of record 2", 2 * bg["record_size"] + 512 + 640 * 50 + 123),
        ("HITO.DAT", "inside the second picture of record 1",
         hito["record_size"] + 512 + 46080 + 256 * 7 + 3),
        ("CONFIG.DAT", "inside the TIM header", 10),
        ("CONFIG.DAT", "just after the TIM header", 20),
        ("CONFIG.DAT", "inside the colour table", 40),
        ("CONFIG.DAT", "between width and height", size_words(config) + 2),
        ("CONFIG.DAT", "inside the height word", size_words(config) + 3),
        ("CONFIG.DAT", "inside the pixels", tim_pixels(config) + 38 * 20 + 11),
        ("CONFIG.DAT", "one byte short", m["CONFIG.DAT"]["size"] - 1),
        ("JUKE.DAT", "inside the pixels of a three-table TIM", tim_pixels(juke) + 66 * 9 + 5),
        ("SLOT.DAT", "at the first pixel byte", tim_pixels(m["SLOT.DAT"]["entries"][0])),
        ("SUIRI.DAT", "inside the pixels of entry 2", tim_pixels(suiri[2]) + 510 * 100 + 1),
        ("SUIRI.DAT", "inside the header of entry 3", suiri[3]["offset"] + 7),
        ("MEMO.DAT", "inside the pixels of a two-table entry", tim_pixels(memo[5]) + 602 * 30),
        ("BJ.DAT", "inside the first TIM's pixels", tim_pixels(bj[0]) + 638 * 100 + 9),
        ("TEL.DAT", "at the second entry's offset", tel[1]["offset"]),
    ]


class TruncatedArchives(unittest.TestCase):
    def test_cut_archives(self):
        root = support.scratch_dir(self)
        source = os.path.join(root, "generated")
        manifest = support.generate(source, "ITEM,BG,HITO,CONFIG,JUKE,SLOT,SUIRI,MEMO,BJ,TEL")
        for name, where, length in cut_cases(manifest):
            with open(os.path.join(source, name), "rb") as f:
                data = f.read(length)
            self.assertEqual(len(data), length)
            support.check_altered_archive(self, root, name, manifest[name], data, cut=where, length=length)


if __name__ == "__main__":
    e2e_util.main()
