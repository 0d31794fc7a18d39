#!/usr/bin/env python3
"""The pixel finder of the real-panel test on small pictures of known content: a finder that says
yes too easily would let the panel test pass without an icon."""
import os
import subprocess
import sys
import tempfile
import unittest

FINDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "find_pixels.py")
BACKGROUND = (0xD8, 0xD8, 0xD8)
BLUE = (0x1E, 0x90, 0xFF)
ORANGE = (0xFF, 0x8C, 0x00)


def picture(width, height, squares):
    """A binary PPM: grey, with (left, top, side, colour) squares painted in order."""
    pixels = [list(BACKGROUND) for _ in range(width * height)]
    for left, top, side, colour in squares:
        for y in range(top, top + side):
            for x in range(left, left + side):
                pixels[y * width + x] = list(colour)
    return b"P6\n# made by the test\n%d %d\n255\n" % (width, height) + bytes(c for p in pixels for c in p)


class FindPixelsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def find(self, content, *options):
        path = os.path.join(self.folder.name, "shot.ppm")
        with open(path, "wb") as file:
            file.write(content)
        return subprocess.run([sys.executable, FINDER, path, *options], capture_output=True, text=True)

    def test_block_size_area_and_colour_decide(self):
        # One blue 16x16 square at (40, 2) on a 100x40 picture; a 15x15 orange one at (70, 20).
        shot = picture(100, 40, [(40, 2, 16, BLUE), (70, 20, 15, ORANGE)])
        cases = [
            # options, expected status, why
            (["--colour", "1E90FF", "--size", "16"], 0, "the blue square is exactly large enough"),
            (["--colour", "1E90FF", "--size", "17"], 1, "one pixel too small"),
            (["--colour", "FF8C00", "--size", "16"], 1, "the orange square is 15 wide"),
            (["--colour", "FF8C00", "--colour", "1E90FF", "--size", "16"], 0, "any of the colours will do"),
            (["--colour", "1E90FF", "--area", "100x18+0+0"], 0, "the square lies inside the area"),
            (["--colour", "1E90FF", "--area", "100x17+0+0"], 1, "the area cuts the square's last row"),
            (["--colour", "1E90FF", "--area", "50x40+50+0"], 1, "the square lies left of the area"),
            (["--colour", "1E90FF", "--area", "300x300+-10+-10"], 0, "an area past the edges is clipped"),
            (["--colour", "2090FF", "--tolerance", "2"], 0, "a channel two off still matches"),
            (["--colour", "2390FF", "--tolerance", "2"], 1, "a channel five off does not"),
            (["--colour", "00FF00"], 1, "a colour that is not there"),
        ]
        for options, status, why in cases:
            with self.subTest(why=why):
                self.assertEqual(self.find(shot, *options).returncode, status)

    def test_reports_the_square_it_found(self):
        result = self.find(picture(60, 30, [(10, 5, 20, BLUE)]), "--colour", "1E90FF")
        self.assertEqual(result.returncode, 0)
        self.assertIn("1E90FF: largest square 20x20 at 10,5", result.stdout)

    def test_a_ragged_block_is_not_a_square(self):
        # Two 10x10 squares touching at a corner hold no square larger than 10.
        result = self.find(picture(40, 40, [(0, 0, 10, BLUE), (10, 10, 10, BLUE)]), "--colour", "1E90FF",
                           "--size", "11")
        self.assertEqual(result.returncode, 1)
        self.assertIn("largest square 10x10", result.stdout)

    def test_bad_input_is_refused_with_status_2(self):
        good = picture(8, 8, [])
        cases = [
            (b"P6\n8 8\n255\n" + b"\0" * 10, ["--colour", "1E90FF"], "pixels cut short"),
            (b"not a picture at all", ["--colour", "1E90FF"], "not a picture"),
            (good, ["--colour", "1E90F"], "a colour of five digits"),
            (good, ["--colour", "1E90FF", "--area", "8x8"], "an area without a place"),
            (good, ["--colour", "1E90FF", "--size", "0"], "a block of no size"),
        ]
        for content, options, why in cases:
            with self.subTest(why=why):
                self.assertEqual(self.find(content, *options).returncode, 2)


if __name__ == "__main__":
    unittest.main()
