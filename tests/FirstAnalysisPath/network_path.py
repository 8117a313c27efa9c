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
frame, and the next start shows it there (network3.png). A node's menu (network4-menu.png) and
the grid layout (network5.png); a passage taken out of the network comes back with Add Neighbors
> Quotations on Coping (network6.png); an Option-drag from Coping to Sleep loss links them with
the relation chosen from the drop menu, and one undo takes the link back (network7.png); every
stored frame is the same after quitting and starting again (network7-reopened.png); View > Show
Quotation Previews shows the passages inside their nodes (network8.png); Edit Comment… shows
Stress's comment popover (network9.png); Stress copied and pasted into a network made with
Project > New Network keeps its size and place (network10.png); Open in Network on it shows
Stress and Sleep loss in a network of their own (network11.png); File > Print… shows the print
panel (network12.png), which prints the network to a PDF file. Exit status 0 passes, 77 skips,
anything else fails with the step that failed.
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

# After the grid layout: the nodes of Coping, Stress, Sleep loss and the passage "Talking to
# friends helped more." (their titles).
COPING_GRID = (323, 282)
STRESS_GRID = (744, 282)
SLEEP_LOSS_GRID = (333, 427)
TALKING_NODE = (762, 429)
# Items of the node menus, as offsets below the right click: a quotation's "Remove from
# Network"; a code's "Add Neighbors" (its submenu's "Quotations" at a place of the window),
# "Edit Comment…" and "Open in Network".
QUOTATION_REMOVE = 241
CODE_ADD_NEIGHBORS = 192
NEIGHBORS_QUOTATIONS = (580, 540)
CODE_EDIT_COMMENT = 168
CODE_OPEN_IN_NETWORK = 10
# The relation "is associated with" in the menu of a code dropped on a code, below the drop.
DROP_ASSOCIATED = 81
# The toolbar's "View" pull-down and its "Show Quotation Previews"; Project > New Network.
VIEW_PULL_DOWN = (140, 35)
VIEW_QUOTATION_PREVIEWS = (200, 79)
ITEM_NEW_NETWORK = (190, 95)
QUOTATION_NODES = "SELECT COUNT(*) FROM T_QuotationNode"
QUOTATION_PREVIEWS = "SELECT COUNT(*) FROM T_QuotationNode WHERE a_showsPreview = 1"
CODE_LINKS = "SELECT COUNT(*) FROM T_TagTagLink"
ALL_FRAMES = ("SELECT n, x, y, w, h FROM (SELECT 'code' || r_representedEntity AS n, a_frameX AS x, "
              "a_frameY AS y, a_frameWidth AS w, a_frameHeight AS h FROM T_TagNode UNION ALL "
              "SELECT 'quotation' || r_representedEntity, a_frameX, a_frameY, a_frameWidth, "
              "a_frameHeight FROM T_QuotationNode UNION ALL SELECT 'memo' || r_representedEntity, "
              "a_frameX, a_frameY, a_frameWidth, a_frameHeight FROM T_MemoNode) ORDER BY n")
NODES_OF_NEWEST_NETWORK = ("SELECT COUNT(*) FROM T_TagNode WHERE r_network = "
                           "(SELECT MAX(pk) FROM T_Network)")
STRESS_SIZES = ("SELECT n.a_frameWidth, n.a_frameHeight FROM T_TagNode n JOIN T_Tag t "
                "ON t.pk = n.r_representedEntity WHERE t.a_name = 'Stress'")

# The canvas keeps its nodes clear of its top left edge and stores every node it shifts for
# that: what the drag must change is Stress's place beside Coping, which stays where it is.
FRAME_OF_CODE = ("SELECT n.a_frameX, n.a_frameY FROM T_TagNode n JOIN T_Tag t "
                 "ON t.pk = n.r_representedEntity WHERE t.a_name = ?")


class NetworkPath(mp.MarginPath):
    SHOTS = "network"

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


    def count(self, sql, args=()):
        rows = fap.query(fap.saved_store(self.sandbox), sql, args)
        if rows is None:
            raise fap.Failure(f"cannot read the saved store: {sql}")
        return rows[0][0]

    def save(self):
        self.x.focus(self.project_window())
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(PROJECT)}$", 30)

    def context_item(self, node, offset, submenu=None):
        """A right click on a node, then a click on the item \a offset below the click (and on an
        item of its submenu)."""
        x, y = self.origin()
        self.x.click(x + node[0], y + node[1], 3)
        time.sleep(1)
        item = (x + node[0] + 50, y + node[1] + offset)
        if submenu is None:
            self.x.click(*item)
        else:
            self.x.move(*item)
            time.sleep(1.2)
            self.x.click(x + submenu[0], y + submenu[1])
        time.sleep(1.5)

    def neighbours(self):
        """The passage Talking to friends leaves the network and comes back with Coping's
        quotations (Add Neighbors > Quotations)."""
        self.click_in(EMPTY_CANVAS)
        time.sleep(0.5)
        self.context_item(TALKING_NODE, QUOTATION_REMOVE)
        self.save()
        left = self.count(QUOTATION_NODES)
        if left != 3:
            raise fap.Failure(f"{left} quotation nodes after Remove from Network")
        self.shot("6-removed")
        self.context_item(COPING_GRID, CODE_ADD_NEIGHBORS, NEIGHBORS_QUOTATIONS)
        self.save()
        back = self.count(QUOTATION_NODES)
        if back != 4:
            raise fap.Failure(f"{back} quotation nodes after Add Neighbors > Quotations")
        self.shot(6)
        fap.log("Add Neighbors > Quotations brought the passage back")

    def new_edge(self):
        """An Option-drag from Coping to Sleep loss makes a link with the relation chosen from the
        menu; one undo takes it back."""
        x, y = self.origin()
        links = self.count(CODE_LINKS)
        # Selected by one click on the node (a click on the title of the node selected already
        # would edit the title).
        self.click_in(EMPTY_CANVAS)
        time.sleep(0.5)
        self.click_in(COPING_GRID)
        time.sleep(0.5)
        self.x.run("keydown", "alt")
        self.x.drag(x + COPING_GRID[0], y + COPING_GRID[1], x + SLEEP_LOSS_GRID[0],
                    y + SLEEP_LOSS_GRID[1])
        self.x.run("keyup", "alt")
        time.sleep(1.5)
        self.shot("7-relation-menu")
        # "Coping is associated with Sleep loss", below the drop menu's merge item and the
        # heading of its link items.
        self.x.click(x + SLEEP_LOSS_GRID[0] + 106, y + SLEEP_LOSS_GRID[1] + DROP_ASSOCIATED)
        time.sleep(1.5)
        self.shot("7-linked")
        self.save()
        made = self.count(CODE_LINKS)
        if made != links + 1:
            raise fap.Failure(f"{made} code-code links after the edge drag (from {links})")
        self.x.key("ctrl+z")
        time.sleep(1.5)
        self.save()
        undone = self.count(CODE_LINKS)
        if undone != links:
            raise fap.Failure(f"{undone} code-code links after the undo (from {links})")
        self.shot(7)
        fap.log(f"the edge drag made a link and the undo took it back ({links} links)")

    def frames(self):
        rows = fap.query(fap.saved_store(self.sandbox), ALL_FRAMES)
        if not rows:
            raise fap.Failure("no stored frames")
        return rows

    def reopen(self):
        """Quit and started again: every stored frame is as it was before quitting."""
        before = self.frames()
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        time.sleep(4)
        self.shot("7-reopened")
        after = self.frames()
        if after != before:
            raise fap.Failure(f"the frames changed over the restart: {before} -> {after}")
        fap.log(f"{len(after)} node frames kept over the restart")

    def previews(self):
        """View > Show Quotation Previews: every quotation node shows its passage."""
        self.click_in(VIEW_PULL_DOWN)
        time.sleep(1)
        self.shot("8-view-menu")
        self.click_in(VIEW_QUOTATION_PREVIEWS)
        time.sleep(2)
        self.save()
        shown = self.count(QUOTATION_PREVIEWS)
        if shown != 4:
            raise fap.Failure(f"{shown} quotation nodes show their preview")
        self.shot(8)

    def comment(self):
        """Edit Comment… on Stress shows its comment popover."""
        self.click_in(EMPTY_CANVAS)
        time.sleep(0.5)
        self.context_item(STRESS_GRID, CODE_EDIT_COMMENT)
        time.sleep(1)
        self.shot(9)
        self.x.key("Escape")
        time.sleep(1)

    def copy_paste(self):
        """Stress copied, pasted into a new network (Project > New Network): the same size."""
        self.click_in(EMPTY_CANVAS)
        time.sleep(0.5)
        self.click_in(STRESS_GRID)
        time.sleep(0.5)
        self.x.key("ctrl+c")
        time.sleep(0.5)
        self.menu(fap.MENU_PROJECT, ITEM_NEW_NETWORK)
        time.sleep(3)
        self.save()
        networks = self.count("SELECT COUNT(*) FROM T_Network")
        if networks != 2:
            raise fap.Failure(f"{networks} networks after New Network")
        self.click_in(EMPTY_CANVAS)
        self.x.key("ctrl+v")
        time.sleep(2)
        self.save()
        sizes = fap.query(fap.saved_store(self.sandbox), STRESS_SIZES)
        if not sizes or len(sizes) != 2 or len(set(sizes)) != 1:
            raise fap.Failure(f"the pasted node of Stress: {sizes}")
        self.shot(10)
        fap.log(f"Stress pasted into a new network at its size {sizes[0]}")

    def open_in_network(self):
        """Open in Network on the pasted Stress (where it was copied from): a new network of
        Stress and the code it is linked with."""
        self.context_item(STRESS_GRID, CODE_OPEN_IN_NETWORK)
        time.sleep(2)
        self.shot(11)
        self.save()
        networks = self.count("SELECT COUNT(*) FROM T_Network")
        if networks != 3:
            raise fap.Failure(f"{networks} networks after Open in Network")
        shown = self.count(NODES_OF_NEWEST_NETWORK)
        if shown != 2:
            raise fap.Failure(f"the network opened on Stress shows {shown} nodes")
        fap.log("Open in Network showed Stress and Sleep loss in a network of their own")

    def print_panel(self):
        """File > Print… shows the print panel for the network."""
        self.x.key("ctrl+p")
        time.sleep(3)
        self.shot(12)
        # The panel prints to a PDF file in the home folder, named after project and network.
        self.x.key("Return")
        printed = os.path.join(self.sandbox.home, f"{PROJECT} - Stress.pdf")
        fap.wait_for(f"the printed network at {printed}",
                     lambda: os.path.isfile(printed) and os.path.getsize(printed) > 1000, 30, 0.5)
        fap.log(f"the network printed to {printed} ({os.path.getsize(printed)} bytes)")


def drive(path):
    path.make_project()
    path.open_project()
    path.open_network()
    path.move_node()
    path.show_pane()
    path.restart()
    path.menus()
    path.neighbours()
    path.new_edge()
    path.reopen()
    path.previews()
    path.comment()
    path.copy_paste()
    path.open_in_network()
    path.print_panel()


def main(argv):
    return fap.run_path(__file__, "NetworkPath", argv,
                        lambda executable, maker, out: NetworkPath(executable, maker, out),
                        drive, paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
