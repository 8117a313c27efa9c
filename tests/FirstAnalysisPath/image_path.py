#!/usr/bin/env python3
"""Image documents imported, opened and quoted in the real executable on a virtual X server.

    image_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. A JPEG of 600 × 300 points whose Exif orientation (6) turns it a quarter
clockwise is imported and opens in the image editor, upright (300 × 600, its black half on top);
a rectangle dragged over the page and made a quotation with the toolbar's "Quotation from
Selection" is stored on page 0 in the upright photo's points; the page is zoomed to 200 % from
the zoom pop-up. A PNG is imported and opens next. Screenshots: image1.png (the upright photo),
image2.png (the quotation with its margin bar), image3.png (at 200 %), image4.png (the PNG). Exit status 0 passes, 77 skips, anything else fails with the step that
failed.
"""

import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
from office_import_path import png  # noqa: E402

PHOTO = "photo.jpg"
PICTURE = "picture.png"
# In the project window at its first size: the toolbar's "Quotation from Selection" and the
# editor's zoom pop-up.
QUOTATION_FROM_SELECTION = (126, 35)
ZOOM_POPUP = (438, 788)
ZOOM_200 = (422, 828)


def with_orientation(jpeg, orientation):
    """The JPEG with an Exif block holding only the orientation tag."""
    tiff = (b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1)
            + struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack("<I", 0))
    payload = b"Exif\x00\x00" + tiff
    app1 = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    if jpeg[:2] != b"\xff\xd8":
        raise fap.Failure("the photo is no JPEG")
    return jpeg[:2] + app1 + jpeg[2:]


def write_images(folder):
    plain = os.path.join(folder, "plain.jpg")
    subprocess.run(["convert", "-size", "600x300", "xc:white", "-fill", "black", "-draw",
                    "rectangle 0,0 299,299", "-fill", "red", "-draw", "rectangle 320,20 580,120",
                    plain], check=True, timeout=60)
    with open(plain, "rb") as f:
        data = f.read()
    os.remove(plain)
    with open(os.path.join(folder, PHOTO), "wb") as f:
        f.write(with_orientation(data, 6))
    with open(os.path.join(folder, PICTURE), "wb") as f:
        f.write(png(320, 200, (40, 120, 200)))


def image_rect(locator):
    """The page and rectangle of a stored image rectangle locator: "loc", a version and a
    count, the rectangle's origin and size as doubles, the page index as a 64-bit word."""
    x, y, w, h, page = struct.unpack_from("<4dQ", bytes(locator), 5)
    return page, (x, y, w, h)


class ImagePath(fap.Path):
    def photo(self):
        write_images(self.files)
        self.sandbox.chown_tree(self.files)
        # A single imported document opens in its editor.
        self.import_files([PHOTO])
        self.imported("the photo")
        time.sleep(3)
        self.x.screenshot(os.path.join(self.out, "image1.png"))
        # Over the black half of the upright photo, which fills the editor's width (300 points
        # across 485 pixels).
        self.select(300, 150, 450, 300)
        time.sleep(1)
        self.click_in(QUOTATION_FROM_SELECTION)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "image2.png"))
        self.expect("the saved quotations", self.save()["quotations"], 1)
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        rows = fap.query(store, "SELECT a_locator FROM T_Quotation") or []
        page, (x, y, w, h) = image_rect(rows[0][0])
        fap.log(f"the quotation: page {page}, ({x:.1f}, {y:.1f}, {w:.1f}, {h:.1f})")
        # In the upright photo's points: 150 pixels are 93 points there, 75 in the stored
        # 600-point-wide frame.
        if page != 0 or not (15 < x < 35 and 20 < y < 40 and 85 < w < 100 and 85 < h < 100):
            raise fap.Failure("the quotation is not where it was drawn on the upright photo")
        self.click_in(ZOOM_POPUP)
        time.sleep(1)
        self.click_in(ZOOM_200)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "image3.png"))
        fap.log("the photo is upright, quoted and zoomed")

    def picture(self):
        self.import_files([PICTURE])
        self.imported("the picture")
        time.sleep(3)
        self.x.screenshot(os.path.join(self.out, "image4.png"))
        self.expect("the saved documents", self.save()["documents"], 2)
        fap.log("the picture is imported and shown")


def drive(path):
    path.step1()
    path.photo()
    path.picture()


def main(argv):
    return fap.run_path(__file__, "ImagePath", argv, ImagePath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
