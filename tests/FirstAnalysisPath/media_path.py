#!/usr/bin/env python3
"""A video and an audio recording imported and opened in the media editor of the real
executable on a virtual X server.

    media_path.py <Tavrel executable> <MediaClipWriter executable> <folder for screenshots>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. MediaClipWriter writes a 20-s 640 × 360 video with a tone and a 20-s MP3;
the video is imported and opens in the media editor (media1.png: the picture, the action bar
with "00:00.00" and the duration, the scrubber's waveform, the ruler's waveform, the margin);
its play button plays it for two seconds (media2.png: the position label near 00:02, the
playhead moved); the MP3 is imported and opens next (media3.png). Exit status 0 passes, 77
skips, anything else fails with the step that failed.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

WRITER = "TAVREL_MEDIA_CLIP_WRITER"
VIDEO = "interview.mp4"
AUDIO = "recording.mp3"
# In the project window at its first size: the play button of the media editor's action bar
# and the position label beside it.
PLAY_BUTTON = (379, 707)
POSITION_LABEL = (262, 696, 336, 718)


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
        self.click_in(PLAY_BUTTON)
        time.sleep(2)
        self.click_in(PLAY_BUTTON)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "media2.png"))
        if self.label_pixels("media2.png") == before:
            raise fap.Failure("the position label did not change while the video played")
        fap.log("the video is imported and shown in the media editor")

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
        self.x.screenshot(os.path.join(self.out, "media3.png"))
        self.expect("the saved documents", self.save()["documents"], 2)
        fap.log("the recording is imported and shown in the media editor")


def drive(path):
    path.step1()
    path.video()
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
