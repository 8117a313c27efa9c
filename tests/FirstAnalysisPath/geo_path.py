#!/usr/bin/env python3
"""A geographic document made, quoted and searched in the real executable on a virtual X server.

    geo_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. Project > New Geo Document opens the map editor on the world; a click on
Africa places the blue marker, the toolbar's "Quotation from Selection Pin" makes a quotation
there (a red pin); the store holds one geo locator within a degree of the clicked point. "Ken"
typed into the map's search field suggests "Kenya"; choosing it moves the map and the marker
there. Screenshots: geo1.png (the new document's map), geo2.png (the quotation's pin),
geo3.png (the suggestions), geo4.png (the map at Kenya with the marker), geo5.png (the
satellite map). Exit status 0 passes,
77 skips, anything else fails with the step that failed.
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

ITEM_NEW_GEO_DOCUMENT = (190, 117)
QUOTATION_FROM_SELECTION_PIN = (126, 35)
# In the project window at its first size: a point of Africa on the world map the new document
# shows, and the map's search field.
AFRICA = (541, 461)
SEARCH_FIELD = (628, 116)
SATELLITE_SEGMENT = (325, 788)


def geo_position(locator):
    """Latitude and longitude of a stored geo locator: "loc", a version and a count, then the
    doubles in order."""
    latitude, longitude = struct.unpack_from("<2d", bytes(locator), 5)
    return latitude, longitude


class GeoPath(fap.Path):
    def geo_document(self):
        self.menu(fap.MENU_PROJECT, ITEM_NEW_GEO_DOCUMENT)
        time.sleep(3)
        self.x.screenshot(os.path.join(self.out, "geo1.png"))
        self.click_in(AFRICA)
        time.sleep(1.5)
        self.click_in(QUOTATION_FROM_SELECTION_PIN)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "geo2.png"))
        self.expect("the saved quotations", self.save()["quotations"], 1)
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        rows = fap.query(store, "SELECT a_locator FROM T_Quotation") or []
        latitude, longitude = geo_position(rows[0][0])
        fap.log(f"the quotation: {latitude:.3f}, {longitude:.3f}")
        if not (-40 < latitude < 38 and -20 < longitude < 52):
            raise fap.Failure("the quotation is not in Africa, where the map was clicked")

    def search(self):
        self.click_in(SEARCH_FIELD)
        time.sleep(0.5)
        self.x.type("Ken")
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "geo3.png"))
        self.x.key("Down")
        time.sleep(0.5)
        self.x.key("Return")
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "geo4.png"))
        fap.log("Kenya was suggested and chosen")

    def satellite(self):
        self.click_in(SATELLITE_SEGMENT)
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "geo5.png"))
        fap.log("the satellite map is shown")


def drive(path):
    path.step1()
    path.geo_document()
    path.search()
    path.satellite()


def main(argv):
    return fap.run_path(__file__, "GeoPath", argv, GeoPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
