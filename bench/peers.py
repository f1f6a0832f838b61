#!/usr/bin/env python3
"""The peers of bench/run: other programs on the same work as orvane-render, whole processes
in turns with it, into peers.json of the results folder.

  bench/peers.py RENDERER RESULTS SCRATCH [TURNS [FRAMES]]

The glTF files come from the renderer itself: the default pose as a scene (with the run's
camera and lights, which Blender and f3d draw through) and the flap's 201 frames as an animated
scene. Rows, each in TURNS turns (each turn starting at the next program of the row):
  - one image of the default pose at 340 x 296: orvane-render --png, Blender 3.4's Workbench
    (its default antialiasing) and f3d;
  - a frame of the flap: FRAMES frames and one frame, each a whole process, the difference
    ÷ (FRAMES − 1), which takes each program's start out: orvane-render --png, and Blender's
    Workbench with its antialiasing and without it (Blender's own clock of its drawing: its
    start and import vary by more than a few frames cost);
  - the flap's scene as glTF: orvane-render --gltf-scene beside Blender's export of the
    imported scene (its export alone, as Blender's own clock gives it, and the whole
    process with the import).
Needs blender (with python3-numpy) and f3d, and an X display for f3d (DISPLAY)."""
import json
import os
import re
import shlex
import subprocess
import sys
import time

renderer, results, scratch = sys.argv[1], sys.argv[2], sys.argv[3]
turns = int(sys.argv[4]) if len(sys.argv) > 4 else 3
frames = int(sys.argv[5]) if len(sys.argv) > 5 else 10
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
script = os.path.join(root, "bench", "peer-blender.py")
folder = os.path.join(scratch, "peers")
os.makedirs(folder, exist_ok=True)
log = open(os.path.join(results, "peers.log"), "w")
size = ("340", "296")


def path(name):
    return os.path.join(folder, name)


def shown(argv):
    """The command as the report prints it: the scratch folder as $PEERS, the repository's
    files by their own path, the renderer as orvane-render."""
    text = " ".join(shlex.quote(a) for a in argv)
    return (text.replace(folder, "$PEERS").replace(root + "/", "")
            .replace(renderer, "orvane-render"))


def run(argv):
    """Seconds of one whole process, and its output; exits the section if it failed."""
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seconds = time.perf_counter() - start
    log.write(f"$ {shown(argv)}\n{done.stdout}\n")
    if done.returncode != 0:
        log.flush()
        sys.exit(f"peers: {shown(argv)} failed (status {done.returncode}); see peers.log")
    return seconds, done.stdout


def own_seconds(output):
    """Blender's own clock for its import and its work, from peer-blender.py's line."""
    found = re.search(r"peer-seconds import ([\d.]+) work ([\d.]+)", output)
    return (float(found.group(1)), float(found.group(2))) if found else (None, None)


def blender(*args):
    return ["blender", "-b", "--factory-startup", "--python", script, "--", *args]


def timed(argv):
    """run(), with Blender's own seconds (import, work) beside, which it must have printed:
    Blender ends with status 0 even when its script failed."""
    seconds, output = run(argv)
    own = own_seconds(output)
    if argv[0] == "blender" and own[0] is None:
        sys.exit(f"peers: {shown(argv)} did not finish its work; see peers.log")
    return seconds, own


scene, flap = path("pose.glb"), path("flap.glb")
run([renderer, "--gltf-scene", scene])
run([renderer, "--animation", "0:200", "--gltf-scene", flap])
os.makedirs(path("ours"), exist_ok=True)
ours_n = [renderer, "--quiet", "--animation", f"0:{frames - 1}", "--png", path("ours/f.png")]
ours_1 = [renderer, "--quiet", "--animation", "0:0", "--png", path("ours/f.png")]

rows = [
    {"name": "image", "title": "one image of the default pose, 340 × 296",
     "programs": {
         "orvane-render": [renderer, "--png", path("ours.png")],
         "Blender Workbench": blender("image", scene, path("blender.png"), *size, "8"),
         "f3d": ["f3d", "--output", path("f3d.png"), "--resolution", ",".join(size),
                 "--camera-index", "0", scene],
     }},
    {"name": "frame", "title": f"a frame of the flap: ({frames} frames − 1 frame) ÷ {frames - 1}",
     "frames": frames,
     "programs": {
         "orvane-render": (ours_n, ours_1),
         "Blender Workbench": (blender("frames", flap, path("blender-"), *size, "8", str(frames)),
                               blender("frames", flap, path("blender-"), *size, "8", "1")),
         "Blender Workbench, antialiasing off": (
             blender("frames", flap, path("blender-"), *size, "OFF", str(frames)),
             blender("frames", flap, path("blender-"), *size, "OFF", "1")),
     }},
    {"name": "export", "title": "the flap's 201 frames as one glTF scene",
     "programs": {
         "orvane-render": [renderer, "--animation", "0:200", "--gltf-scene", path("ours.glb")],
         "Blender's glTF export": blender("export", flap, path("blender.glb")),
     }},
]

# Each program once before the turns: caches filled (the shader cache, Blender's first start).
for row in rows:
    for command in row["programs"].values():
        timed(command[0] if isinstance(command, tuple) else command)

out = {"turns": turns, "rows": []}
for row in rows:
    names = list(row["programs"])
    series = {name: [] for name in names}
    own = {name: [] for name in names}
    for turn in range(turns):
        for name in names[turn % len(names):] + names[:turn % len(names)]:
            command = row["programs"][name]
            if isinstance(command, tuple):
                (many, many_own), (one, one_own) = timed(command[0]), timed(command[1])
                # Blender's start and import vary by more than a few frames cost: its own
                # clock of the drawing alone is taken instead.
                if many_own[1] is not None:
                    many, one = many_own[1], one_own[1]
                series[name].append((many - one) / (row["frames"] - 1))
            else:
                seconds, own_time = timed(command)
                series[name].append(seconds)
                own[name].append(own_time)
    entry = {"name": row["name"], "title": row["title"], "programs": []}
    for name in names:
        command = row["programs"][name]
        entry["programs"].append({
            "name": name,
            "commands": [shown(c) for c in command] if isinstance(command, tuple)
            else [shown(command)],
            "seconds": series[name],
            "own": [o for o in own[name] if o[0] is not None],
        })
    out["rows"].append(entry)

with open(os.path.join(results, "peers.json"), "w") as f:
    json.dump(out, f, indent=1)
