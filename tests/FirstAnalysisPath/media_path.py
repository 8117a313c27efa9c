#!/usr/bin/env python3
"""A video and an audio recording imported and opened in the media editor of the real
executable on a virtual X server.

    media_path.py <Tavrel executable> <MediaClipWriter executable> <folder for screenshots>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. MediaClipWriter writes a 20-s 640 × 360 video with a tone and a 20-s MP3.
The video is imported and opens in the media editor (media1.png: the picture, the action bar
with "00:00.00" and the duration, the scrubber's waveform, the ruler's waveform, the margin).
Space, two seconds, Space: the position label changes (about 00:02); the play button does the
same (media2.png). A drag down the margin from 5 s to 10 s makes a quotation (media3.png: its
bar in the margin and in the scrubber, with its handles), stored with a time locator of 5–10 s
within a few margin points; Ctrl+Z takes it back. Quit and start again: the project and its
editor come back (media4.png). The MP3 is imported and opens next (media5.png). Exit status 0
passes, 77 skips, anything else fails with the step that failed.
"""

import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

WRITER = "TAVREL_MEDIA_CLIP_WRITER"
VIDEO = "interview.mp4"
AUDIO = "recording.mp3"
# In the project window at its first size: the play button of the media editor's action bar,
# the position label beside it, and the margin's column with the window of time it shows (the
# whole 20 s from the top of the margin to the bottom of the window).
PLAY_BUTTON = (478, 707)
POSITION_LABEL = (262, 696, 336, 718)
MARGIN_X = 870
MARGIN_TOP = 101.5
MARGIN_BOTTOM = 799.5
SECONDS = 20.0


def margin_y(seconds, duration):
    return int(round(MARGIN_TOP + (MARGIN_BOTTOM - MARGIN_TOP) * seconds / duration))


def time_range(locator):
    """The start and end seconds of a stored time locator: "loc", a version and a count, the
    start's value (64 bits) and timescale (32 bits) and 4 bytes, the duration's likewise."""
    data = bytes(locator)
    start, start_scale = struct.unpack_from("<qi", data, 5)
    duration, duration_scale = struct.unpack_from("<qi", data, 21)
    begin = start / start_scale if start_scale else 0.0
    length = duration / duration_scale if duration_scale else 0.0
    return begin, begin + length


class MediaPath(fap.Path):
    def video(self):
        subprocess.run([os.environ[WRITER], self.files], check=True, timeout=300)
        self.sandbox.chown_tree(self.files)
        self.import_files([VIDEO])
        self.imported("the video")
        time.sleep(4)
        self.x.screenshot(os.path.join(self.out, "media1.png"))
        self.expect("the saved documents", self.save()["documents"], 1)
        before = self.label_pixels("media1.png")
        # Space on its release plays and pauses (the editor's main view has the keys).
        self.click_in((420, 300))
        self.x.key("space")
        time.sleep(2)
        self.x.key("space")
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "media2-keys.png"))
        if self.label_pixels("media2-keys.png") == before:
            raise fap.Failure("the position label did not change while Space played the video")
        self.click_in(PLAY_BUTTON)
        time.sleep(2)
        self.click_in(PLAY_BUTTON)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "media2.png"))
        fap.log("the video played with Space and with the play button")

        # A drag down the margin from 5 s to 10 s.
        self.select(MARGIN_X, margin_y(5, SECONDS), MARGIN_X, margin_y(10, SECONDS))
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "media3.png"))
        self.expect("the saved quotations", self.save()["quotations"], 1)
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        rows = fap.query(store, "SELECT a_locator FROM T_Quotation") or []
        begin, end = time_range(rows[0][0])
        fap.log(f"the quotation: {begin:.3f} s to {end:.3f} s")
        point = SECONDS / (MARGIN_BOTTOM - MARGIN_TOP)
        if abs(begin - 5) > point or abs(end - 10) > point:
            raise fap.Failure(f"the quotation spans {begin:.3f}–{end:.3f} s, not 5–10 s")
        self.x.focus(self.project_window())
        self.x.key("ctrl+z")
        time.sleep(1.5)
        self.expect("the saved quotations after the undo", self.save()["quotations"], 0)
        fap.log("the quotation was made by a drag and undone")

    def restart(self):
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        time.sleep(4)
        self.x.screenshot(os.path.join(self.out, "media4.png"))
        fap.log("the project came back after a restart")

    def label_pixels(self, shot):
        """The pixels of the position label in a screenshot of the project window at the
        origin."""
        x0, y0, x1, y1 = POSITION_LABEL
        ox, oy = self.origin()
        out = subprocess.run(["convert", os.path.join(self.out, shot), "-crop",
                              f"{x1 - x0}x{y1 - y0}+{ox + x0}+{oy + y0}", "rgb:-"],
                             check=True, capture_output=True, timeout=60).stdout
        return out

    def audio(self):
        self.import_files([AUDIO])
        self.imported("the recording")
        time.sleep(4)
        self.x.screenshot(os.path.join(self.out, "media5.png"))
        self.expect("the saved documents", self.save()["documents"], 2)
        fap.log("the recording is imported and shown in the media editor")


def drive(path):
    path.step1()
    path.video()
    path.restart()
    path.audio()


def main(argv):
    if len(argv) == 4:
        os.environ[WRITER] = os.path.abspath(argv[2])
        argv = [argv[0], argv[1], argv[3]]
    if not os.environ.get(WRITER):
        print(__doc__)
        return 2
    return fap.run_path(__file__, "MediaPath", argv, MediaPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
