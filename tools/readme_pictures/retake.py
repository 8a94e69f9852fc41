#!/usr/bin/env python3
"""Retakes the README's screenshots from the current build, so they cannot drift from the game.

    tools/readme_pictures/retake.py [--build DIR] [--out DIR]

Builds the game (scripts/build.sh, into build/ unless --build names a built tree) and plays it
headless at 540x960 with a fixed frame time and seed, so every run takes the same pictures.
The front-end pictures follow a touch script built from the game's own UI dumps, as the
journey test does: each step replays the script so far, finds the button it names on screen
and taps its middle. The play pictures come from --autoplay and a straight drive to the edge.
Writes PNGs into docs/screenshots/ (or --out).
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FRAME = 0.02  # seconds per frame (--fixed-dt)


class Game:
    def __init__(self, binary, scratch):
        self.binary = binary
        self.scratch = scratch
        self.lines = []  # the touch script so far
        self.time = 0.0

    def run(self, seconds, extra, picture=None, seed=7):
        script = os.path.join(self.scratch, "script.touches")
        with open(script, "w") as f:
            f.write("# Built by retake.py from the game's UI dumps.\n")
            f.write("\n".join(self.lines) + "\n")
        settings = os.path.join(self.scratch, "settings.db")
        if os.path.exists(settings):
            os.remove(settings)
        command = [self.binary, "--headless", "--fixed-dt", str(FRAME), "--seed", str(seed),
                   "--frames", str(int(round(seconds / FRAME))), "--settings", settings] + extra
        if picture:
            command += ["--screenshot", picture]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.exit("retake.py: %s failed:\n%s" % (" ".join(command), done.stdout[-2000:]))
        return done.stdout

    def scripted(self, seconds, picture=None):
        dump = os.path.join(self.scratch, "ui.json")
        script = os.path.join(self.scratch, "script.touches")
        self.run(seconds, ["--touch-script", script, "--dump-ui", dump], picture)
        with open(dump) as f:
            return json.load(f)

    def shoot(self, name, out):
        path = os.path.join(out, name)
        self.scripted(self.time, path)
        print(path)

    def find(self, ui, button):
        for entry in ui:
            path = entry.get("path", "")
            if entry.get("isButton") and (path == button or path.endswith("/" + button)):
                r = entry["rect"]
                return r["x"] + r["width"] / 2, r["y"] + r["height"] / 2
        sys.exit("retake.py: no button %s on screen at %.2f s" % (button, self.time))

    def tap(self, button, then):
        x, y = self.find(self.scripted(self.time), button)
        self.lines += ["# " + button, "%.2f began 0 %.1f %.1f" % (self.time, x, y),
                       "%.2f ended 0 %.1f %.1f" % (self.time + 0.1, x, y)]
        self.time += 0.1 + then


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=None, help="a built tree (default: build it in build/)")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
    build = args.build
    if build is None:
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "build.sh")], check=True)
        build = os.path.join(ROOT, "build")
    binary = os.path.join(build, "bin", "brimvale")
    os.makedirs(args.out, exist_ok=True)
    os.environ.setdefault("BRIMVALE_ASSETS", os.path.join(ROOT, "assets"))

    with tempfile.TemporaryDirectory() as scratch:
        # The front end, tapped through as a player would.
        game = Game(binary, scratch)
        game.time = 0.6
        game.shoot("splash.png", args.out)    # the name and the spinner
        game.time = 2.6
        game.shoot("main_menu.png", args.out)  # faded in
        game.tap("PlayButton", 1.5)            # fade, loading scene, the level's start card
        game.shoot("level_start.png", args.out)
        game.tap("ShopButton", 0.5)
        game.shoot("shop.png", args.out)
        game.tap("Car2", 1.0)                  # a rewarded advert counting down
        game.shoot("rewarded_advert.png", args.out)
        game.time += 4.5
        game.tap("Close", 0.5)
        game.tap("BackButton", 1.0)
        game.tap("HomeButton", 1.0)
        game.tap("SettingsButton", 0.8)        # the pop-up's entrance has settled
        game.shoot("settings.png", args.out)

        # Play: a chase with a fresh pit and the trail, and the edge of the world.
        chase = os.path.join(args.out, "chase.png")
        Game(binary, scratch).run(10.0, ["--scene", "1", "--autoplay"], chase, seed=3)
        print(chase)
        # Seed 1 puts the car 38 m from the plane's north edge, heading for it: tap start and
        # let it drive straight on.
        edge = Game(binary, scratch)
        edge.time = 1.0
        edge.lines = []
        edge.run(0.5, ["--scene", "1", "--touch-script", os.path.join(scratch, "script.touches"),
                       "--dump-ui", os.path.join(scratch, "ui.json")], seed=1)
        with open(os.path.join(scratch, "ui.json")) as f:
            x, y = edge.find(json.load(f), "StartButton")
        edge.lines = ["1.00 began 0 %.1f %.1f" % (x, y), "1.10 ended 0 %.1f %.1f" % (x, y)]
        picture = os.path.join(args.out, "world_edge.png")
        edge.run(3.5, ["--scene", "1", "--touch-script", os.path.join(scratch, "script.touches")],
                 picture, seed=1)
        print(picture)

if __name__ == "__main__":
    main()
