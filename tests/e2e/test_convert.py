"""Converter mode over the whole generated set: every layout, every picture
byte for byte against the model, the whole stdout, with the EMS substitute on
(the default), off, and too small for the large archives."""

import os
import unittest

import convert_support as support
import e2e_util
import expected_bmp


class FullSetConversion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "convert-")
        cls.manifest = support.generate(os.path.join(cls.work, "in"))
        cls.archives = {}
        for name, entry in cls.manifest.items():
            with open(os.path.join(cls.work, "in", name), "rb") as f:
                cls.archives[name] = (entry, f.read())

    def test_model_agrees_with_generator(self):
        # The generator states which pictures it made; the model, reading the
        # bytes, must find the same ones, so neither can drift unnoticed.
        self.assertEqual(len(self.archives), 15)
        for name, (entry, data) in self.archives.items():
            with self.subTest(archive=name):
                self.assertEqual(len(data), entry["size"])
                self.assertEqual(expected_bmp.model_pictures(entry, data), entry["pictures"])

    def test_converts_every_picture(self):
        # Default EMS (room for every archive), none, and 1 MB: there only the
        # small archives get a copy, so cached and plain streams alternate.
        for ems_kb in (None, 0, 1024):
            with self.subTest(ems_kb=ems_kb):
                support.check_conversion(self, self.work, self.archives, ems_kb)


if __name__ == "__main__":
    e2e_util.main()
