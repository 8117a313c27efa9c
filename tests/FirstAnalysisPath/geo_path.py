#!/usr/bin/env python3
"""A geographic document made, quoted and searched in the real executable on a virtual X server.

    geo_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. Project > New Geo Document opens the map editor on the world; a click on
Africa places the blue marker, the toolbar's "Quotation from Selection Pin" makes a quotation
there (a red pin); the store holds one geo locator within a degree of the clicked point (the new
document's map shows the world's whole height, centred on the prime meridian: the map's frame,
found in the first screenshot by the map's colours, gives the clicked point's coordinate). "Ken"
typed into the map's search field suggests "Kenya"; choosing it moves the map there, with the
marker at the map's middle, and a quotation made at the marker is named "Kenya" and stands
within a degree of the middle of Kenya's box in the map's data. Screenshots: geo1.png (the new document's map), geo2.png (the quotation's pin),
geo3.png (the suggestions), geo4.png (the map at Kenya with the marker), geo5.png (the
satellite map). Exit status 0 passes,
77 skips, anything else fails with the step that failed.
"""

import json
import math
import os
import struct
import subprocess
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
# The map's colours (the renderer's water and land) and the marker's blue head.
WATER = (0xA9, 0xCC, 0xE3)
LAND = (0xF2, 0xEF, 0xE6)
MAP_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Map",
                        "countries-land-10km.geo.json")


def geo_position(locator):
    """Latitude and longitude of a stored geo locator: "loc", a version and a count, then the
    doubles in order."""
    latitude, longitude = struct.unpack_from("<2d", bytes(locator), 5)
    return latitude, longitude


class Shot:
    """The pixels of a screenshot of the screen."""

    def __init__(self, path):
        result = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                timeout=30)
        self.width, self.height = (int(v) for v in fap.SCREEN.split("x")[:2])
        self.data = result.stdout
        if result.returncode != 0 or len(self.data) != self.width * self.height * 3:
            raise fap.Failure(f"the screenshot {path} could not be read")

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


def map_frame(shot):
    """The map's frame on the screen (left, top, right, bottom, the last two past its pixels):
    the box of the map's colours, along every fourth row and column (a name or a border at an
    edge hides few of them)."""
    colours = (WATER, LAND)
    xs, ys = [], []
    for y in range(0, shot.height, 4):
        for x in range(shot.width):
            if shot.at(x, y) in colours:
                xs.append(x)
    for x in range(0, shot.width, 4):
        for y in range(shot.height):
            if shot.at(x, y) in colours:
                ys.append(y)
    if not xs or not ys:
        raise fap.Failure("the map shows none of its colours")
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def world_coordinate(frame, point):
    """The coordinate under `point` of a map showing the world's whole height in `frame`,
    centred on the prime meridian (Web Mercator)."""
    left, top, right, bottom = frame
    scale = 1.0 / (bottom - top)  # worlds a pixel
    x = 0.5 + (point[0] - (left + right) / 2) * scale
    y = (point[1] - top) * scale
    longitude = (x - 0.5) * 360
    latitude = math.degrees(math.atan(math.sinh(math.pi * (1 - 2 * y))))
    return latitude, longitude


def kenya_middle():
    """The middle of Kenya's box in the map's outlines."""
    with open(MAP_DATA, encoding="utf-8") as file:
        features = json.load(file)["features"]
    points = []

    def collect(value):
        if isinstance(value, list) and len(value) >= 2 and all(
                isinstance(v, (int, float)) for v in value[:2]):
            points.append(value)
        elif isinstance(value, list):
            for item in value:
                collect(item)
    for feature in features:
        if feature.get("properties", {}).get("A3") == "KEN":
            collect(feature["geometry"]["coordinates"])
    if not points:
        raise fap.Failure("the map's data holds no Kenya")
    longitudes = [p[0] for p in points]
    latitudes = [p[1] for p in points]
    return (min(latitudes) + max(latitudes)) / 2, (min(longitudes) + max(longitudes)) / 2


def blue_head(shot, frame):
    """The middle of the marker's blue head within the map's frame, or None."""
    left, top, right, bottom = frame
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, right):
            r, g, b = shot.at(x, y)
            if b > r + 90 and b > g + 60:
                xs.append(x)
                ys.append(y)
    if len(xs) < 20:
        return None
    return (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2


def near(a, b, degrees=1.0):
    return abs(a[0] - b[0]) <= degrees and abs((a[1] - b[1] + 180) % 360 - 180) <= degrees


class GeoPath(fap.Path):
    def quotations(self):
        """The saved quotations' names and positions, in the order they were made."""
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        rows = fap.query(store, "SELECT a_name, a_locator FROM T_Quotation ORDER BY pk") or []
        return [(name, geo_position(locator)) for name, locator in rows]

    def geo_document(self):
        self.menu(fap.MENU_PROJECT, ITEM_NEW_GEO_DOCUMENT)
        time.sleep(3)
        first = os.path.join(self.out, "geo1.png")
        self.x.screenshot(first)
        x, y = self.origin()
        self.frame = map_frame(Shot(first))
        clicked = world_coordinate(self.frame, (x + AFRICA[0], y + AFRICA[1]))
        fap.log(f"the map's frame {self.frame}; the click at {clicked[0]:.3f}, {clicked[1]:.3f}")
        self.click_in(AFRICA)
        time.sleep(1.5)
        self.click_in(QUOTATION_FROM_SELECTION_PIN)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "geo2.png"))
        self.expect("the saved quotations", self.save()["quotations"], 1)
        _, (latitude, longitude) = self.quotations()[0]
        fap.log(f"the quotation: {latitude:.3f}, {longitude:.3f}")
        if not near((latitude, longitude), clicked):
            raise fap.Failure(f"the quotation at {latitude:.3f}, {longitude:.3f} is not within a "
                              f"degree of the clicked point {clicked[0]:.3f}, {clicked[1]:.3f}")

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
        moved = os.path.join(self.out, "geo4.png")
        self.x.screenshot(moved)
        # The map moved to the place: the marker's head stands at the map's middle, above its
        # tip (0.85 of the pin's 36 points above the pin's bottom, the head 7 below its top).
        left, top, right, bottom = self.frame
        head = blue_head(Shot(moved), self.frame)
        middle = ((left + right) / 2, (top + bottom) / 2 - (0.85 * 36 - 7))
        fap.log(f"the marker's head at {head}, the map's middle at {middle}")
        if not head or abs(head[0] - middle[0]) > 6 or abs(head[1] - middle[1]) > 8:
            raise fap.Failure("the map did not move to the chosen place with the marker")
        # A quotation at the marker takes the place's name and position.
        self.click_in(QUOTATION_FROM_SELECTION_PIN)
        time.sleep(1.5)
        self.expect("the saved quotations", self.save()["quotations"], 2)
        name, position = self.quotations()[1]
        kenya = kenya_middle()
        fap.log(f"the quotation at the marker: {name!r} at {position[0]:.3f}, "
                f"{position[1]:.3f}; Kenya's middle {kenya[0]:.3f}, {kenya[1]:.3f}")
        if name != "Kenya" or not near(position, kenya):
            raise fap.Failure("the suggestion chosen was not Kenya, or the marker not there")
        fap.log("Kenya was suggested and chosen; the map and the marker moved there")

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
