#!/usr/bin/env python3
"""A stored network opened, looked at, moved and kept, in the real executable on a virtual X server.

    network_path.py <Tavrel executable> <NetworkProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. Before the program starts, NetworkProjectMaker makes the project "Network
study": one interview, the codes "Stress", "Sleep loss" and "Coping" on four passages, "Stress"
is cause of "Sleep loss", a memo, and the network "Stress map" with all of them. The program opens
the project from the library window and the network from the networks navigator: its editor
draws the nodes and the relation's edge (network1.png); a node dragged by the pointer moves
(network2.png); after the project is saved and the program quits, the store holds the node's new
frame, and the next start shows it there (network3.png). Exit status 0 passes, 77 skips, anything
else fails with the step that failed.
"""

import os
import re
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import margin_path as mp  # noqa: E402

PROJECT = "Network study"
# In the project window at its first size: the navigator's networks tab and its first row.
NETWORKS_TAB = (193, 90)
NETWORK_ROW = (42, 131)
# The editor's canvas beside the navigator (left, top, width, height).
CANVAS_AREA = (270, 110, 680, 640)
# The node of the code "Stress" where the maker's circle puts it (its title), and where the
# pointer drags it: 120 points left and 150 up.
STRESS_NODE = (745, 471)
STRESS_MOVED = (625, 321)
# The "Add Nodes" button of the editor's toolbar, its "Layout" pull-down and the pull-down's
# "Select Grid Layout" (below the pull-down's own title item and "Select Circular Layout").
ADD_NODES = (212, 35)
LAYOUT_PULL_DOWN = (79, 35)
LAYOUT_GRID = (120, 82)
# A place of the canvas without nodes: a click there selects nothing.
EMPTY_CANVAS = (700, 650)
# The node of the code "Coping" (its title).
COPING_NODE = (322, 301)

# The canvas keeps its nodes clear of its top left edge and stores every node it shifts for
# that: what the drag must change is Stress's place beside Coping, which stays where it is.
FRAME_OF_CODE = ("SELECT n.a_frameX, n.a_frameY FROM T_TagNode n JOIN T_Tag t "
                 "ON t.pk = n.r_representedEntity WHERE t.a_name = ?")


class NetworkPath(mp.MarginPath):
    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"network{step}.png"))

    def project_window(self, timeout=60.0):
        return self.x.window(f"^{re.escape(PROJECT)}( \u2014 Edited)?$", timeout)

    def make_project(self):
        env = dict(self.sandbox.env, QT_QPA_PLATFORM="offscreen")
        result = subprocess.run(self.sandbox.drop + [self.maker], env=env, cwd=self.sandbox.home,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0 or f"made {PROJECT}" not in result.stdout:
            raise fap.Failure(f"the project was not made ({result.returncode}): "
                              f"{result.stdout.strip()} {result.stderr.strip()[-2000:]}")
        fap.log(f"the project {PROJECT!r} is made")

    def open_network(self):
        window = self.project_window()
        self.x.focus(window)
        time.sleep(1)
        self.click_in(NETWORKS_TAB)
        time.sleep(1)
        self.shot("0-networks")
        x, y = self.origin()
        self.x.move(x + NETWORK_ROW[0], y + NETWORK_ROW[1])
        self.x.run("click", "--repeat", "2", "--delay", "80", "1")
        drawn = 0

        def shown():
            nonlocal drawn
            self.shot(1)
            area = self.pixels(1, CANVAS_AREA)
            drawn = sum(1 for i in range(0, len(area) - 2, 3) if area[i:i + 3] != b"\xff\xff\xff")
            return drawn >= 3000

        fap.wait_for(f"the network's nodes in the editor ({drawn} pixels drawn)", shown, 30, 1.0)
        time.sleep(1)
        self.shot(1)
        fap.log(f"the network is shown: {drawn} pixels drawn on its canvas")

    def pixels(self, step, area):
        x, y = self.origin()
        left, top, width, height = area
        shot = os.path.join(self.out, f"network{step}.png")
        result = subprocess.run(["convert", shot, "-crop",
                                 f"{width}x{height}+{x + left}+{y + top}", "+repage", "-depth", "8",
                                 "rgb:-"], capture_output=True, timeout=15)
        if result.returncode != 0 or not result.stdout:
            raise fap.Failure(f"cannot read {shot}")
        return result.stdout


    def frame_of_stress(self):
        """Stress's stored place, from Coping's."""
        store = fap.saved_store(self.sandbox)
        stress = fap.query(store, FRAME_OF_CODE, ("Stress",))
        coping = fap.query(store, FRAME_OF_CODE, ("Coping",))
        if not stress or not coping:
            raise fap.Failure(f"no stored nodes of the codes: {stress} {coping}")
        return (stress[0][0] - coping[0][0], stress[0][1] - coping[0][1])

    def move_node(self):
        """The node of Stress dragged up and to the left: its frame changes by the drag."""
        before = self.frame_of_stress()
        x, y = self.origin()
        self.x.drag(x + STRESS_NODE[0], y + STRESS_NODE[1], x + STRESS_MOVED[0],
                    y + STRESS_MOVED[1])
        time.sleep(1)
        self.shot(2)
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(PROJECT)}$", 30)
        after = self.frame_of_stress()
        moved = (after[0] - before[0], after[1] - before[1])
        if abs(moved[0] - (STRESS_MOVED[0] - STRESS_NODE[0])) > 2 \
                or abs(moved[1] - (STRESS_MOVED[1] - STRESS_NODE[1])) > 2:
            raise fap.Failure(f"the node of Stress moved by {moved} in the store, from {before}")
        fap.log(f"the node of Stress is stored at {after}, moved by {moved}")
        self.moved = after

    def show_pane(self):
        """The add-nodes pane opens beside the canvas."""
        self.click_in(ADD_NODES)
        time.sleep(1.5)
        self.shot("2-pane")
        self.click_in(ADD_NODES)
        time.sleep(1)

    def restart(self):
        """Quit and started again: the stored frame is the one left, and the editor is back."""
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        if self.frame_of_stress() != self.moved:
            raise fap.Failure(f"after quitting the store holds {self.frame_of_stress()}")
        self.start()
        self.project_window(90)
        time.sleep(4)
        self.shot(3)
        fap.log(f"after the restart: {self.x.titles()}")

    def menus(self):
        """A right click on the node of Coping shows its menu; the grid layout rearranges all."""
        x, y = self.origin()
        self.x.click(x + COPING_NODE[0], y + COPING_NODE[1], 3)
        time.sleep(1)
        self.shot("4-menu")
        self.x.key("Escape")
        time.sleep(0.5)
        self.click_in(EMPTY_CANVAS)
        time.sleep(0.5)
        self.click_in(LAYOUT_PULL_DOWN)
        time.sleep(1)
        self.shot("5-layout-menu")
        self.click_in(LAYOUT_GRID)
        time.sleep(2)
        self.shot(5)


def drive(path):
    path.make_project()
    path.open_project()
    path.open_network()
    path.move_node()
    path.show_pane()
    path.restart()
    path.menus()


def main(argv):
    return fap.run_path(__file__, "NetworkPath", argv,
                        lambda executable, maker, out: NetworkPath(executable, maker, out),
                        drive, paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
