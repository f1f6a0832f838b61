#!/usr/bin/env python3
"""Turns the results folder of bench/run into the Markdown report.

The counters it reads are named in bench/BenchScene.h, beside Paired::report."""
import json
import os
import platform
import statistics
import subprocess
import sys

results = sys.argv[1]
bench = {"context": {}, "benchmarks": []}  # when a filter matched nothing, no results at all
if os.path.exists(os.path.join(results, "bench.json")):
    with open(os.path.join(results, "bench.json")) as f:
        bench = json.load(f)
ctx = bench["context"]
rows = [b for b in bench["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
growth_path = os.path.join(results, "growth.json")
if os.path.exists(growth_path):
    with open(growth_path) as f:
        rows += json.load(f)["benchmarks"]
# A benchmark that stopped with an error has none of its counters: it is named at the end.
failed = [b for b in rows if b.get("error_occurred")]
rows = [b for b in rows if not b.get("error_occurred")]


def ms(v):
    return f"{v:.3f}" if v < 1 else f"{v:.1f}" if v < 100 else f"{v:.0f}"


def spread(b, prefix):
    """The median and range of one series: the program's ('') or a floor's ('floor', ...)."""
    if prefix:
        med, lo, hi = b[prefix + "_ms"], b[prefix + "_min"], b[prefix + "_max"]
    else:
        med, lo, hi = b["ms"], b["ms_min"], b["ms_max"]
    return f"{ms(med)} ({ms(lo)}–{ms(hi)})"


def machine():
    cpu = "?"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem = "?"
    try:
        for line in open("/proc/meminfo"):
            if line.startswith("MemTotal"):
                mem = f"{int(line.split()[1]) / 1048576:.0f} GiB"
    except OSError:
        pass
    return [
        f"- CPU: {cpu}, {ctx.get('num_cpus', '?')} cores at {ctx.get('mhz_per_cpu', '?')} MHz; memory {mem}",
        f"- Kernel: {platform.release()}; load average at the start "
        f"{', '.join(f'{x:.1f}' for x in ctx.get('load_avg', []))}",
        f"- OpenGL: {ctx.get('gl_renderer', '?')}, {ctx.get('gl_version', '?')}",
        f"- Run: {ctx.get('date', '?')}, {ctx.get('executable', '?')} "
        "",
    ]


out = ["# Benchmark report", "", "## Machine", ""] + machine() + [""]

frames = [b for b in rows if b["name"].startswith("Frame/")]
if frames:
    out += ["## Frames (340 × 296): the view's draw, then glFinish, beside its floor", "",
            "Medians of the frames of one benchmark, the range in parentheses, ms. Floor: the "
            "frame's own primitives with one draw call from one vertex buffer. Batched: the same "
            "vertex buffer drawn in the frame's batches (one draw call after each change of the "
            "modelview matrix, where the frame's batches end). Immediate: the same batches sent "
            "vertex by vertex between glBegin and glEnd, as separate triangles (the frame's "
            "quadrics send strips, which share vertices).", "",
            "The ratio is that of the medians; beside it in parentheses the median of the "
            "ratios of each program frame to the floor frame drawn next to it, which load from "
            "other work on the machine disturbs less.", "",
            "| detail | style | switches | primitives to GL | batches | program | floor | "
            "program ÷ floor | batched | immediate |",
            "|---|---|---|---|---|---|---|---|---|---|"]
    for b in frames:
        detail, style, switches = b["label"].split("/")
        prims = (f"{int(b['triangles']):,} triangles" if b.get("triangles")
                 else f"{int(b['lines']):,} lines")
        out.append(f"| {detail} | {style} | {switches} | {prims} | {int(b['batches']):,} | "
                   f"{spread(b, '')} | {spread(b, 'floor')} | **{b['ratio']:.2f}** "
                   f"({b['paired_ratio']:.2f}) | "
                   f"{spread(b, 'batched')} | {spread(b, 'immediate')} |")
    out.append("")
    out += ["### What one batch costs", "",
            "(batched − floor) ÷ batches, from the medians above.", "",
            "| detail | style | switches | batches | µs a batch |", "|---|---|---|---|---|"]
    for b in frames:
        if b["label"].endswith("/fire"):
            detail, style, switches = b["label"].split("/")
            each = (b["batched_ms"] - b["floor_ms"]) / b["batches"] * 1000
            out.append(f"| {detail} | {style} | {switches} | {int(b['batches']):,} | {each:.2f} |")
    out.append("")

batches = os.path.join(results, "batches.txt")
if os.path.exists(batches):
    between, per_frame = [], []
    for line in open(batches):
        parts = line.split()
        if len(parts) == 3 and parts[0] == "between":
            between.append((parts[1], int(parts[2])))
        elif len(parts) == 3 and parts[0] == "frame":
            per_frame.append((parts[1], int(parts[2])))
    names = {"none": "nothing", "normal": "glNormal3d", "shade-mode":
             "glPolygonMode and glShadeModel (unchanged)", "material":
             "glMaterialfv (a new colour each time)", "colour": "glColor3fv (a new colour each time)",
             "rotate": "glRotated", "translate": "glTranslated",
             "strip": "nothing, 1000 quad strips instead (as GLU sends)"}
    out += ["## The driver's batches (Mesa's call trace, GALLIUM_TRACE)", "",
            "Draw calls that reach llvmpipe for 1000 single-triangle glBegin/glEnd blocks with "
            "one call between each two (orvane-batch-probe between CALL):", "",
            "| between the blocks | draws |", "|---|---|"]
    for name, draws in between:
        out.append(f"| {names.get(name, name)} | {draws:,} |")
    out += ["", "Draw calls of one frame, Normal style (orvane-batch-probe frame DETAIL 1 SWITCHES):",
            "", "| detail | switches | draws |", "|---|---|---|"]
    details = ["High", "Medium", "Low", "Poor"]
    switch_names = ["off", "dodecahedron", "fire"]
    for key, draws in per_frame:
        d, _, sw = key.split("/")
        out.append(f"| {details[int(d)]} | {switch_names[int(sw)]} | {draws:,} |")
    out.append("")

files = [b for b in rows if b["name"].split("/")[0] in
         ("RayExport", "SaveBmp", "LoadBmp", "Snapshot", "SavePositionFile", "OpenPositionFile")]
if files:
    out += ["## File commands beside their floor", "",
            "Floor: the same bytes with one write and fsync (for reading: one read into a "
            "buffer the process has read into before). Fresh read: the same read into memory "
            "the process has not touched yet, as a loaded image's new buffer is, which adds "
            "that memory's page faults.", "",
            "| command | bytes | program ms | floor ms | program ÷ floor (paired) | "
            "fresh read ms | program ÷ fresh read |",
            "|---|---|---|---|---|---|---|"]
    for b in files:
        name = b["name"].split("/")[0]
        label = b.get("label", "")
        size = f"{int(b['bytes']):,}" if b.get("bytes") else ""
        fresh = (f"{spread(b, 'fresh')} | {b['ms'] / b['fresh_ms']:.2f}" if "fresh_ms" in b
                 else "– | –")
        out.append(f"| {name} {label} | {size} | {spread(b, '')} | {spread(b, 'floor')} | "
                   f"{b['ratio']:.2f} ({b['paired_ratio']:.2f}) | {fresh} |")
    out.append("")

def named(name):
    """The rows of one benchmark (the part of its name before any '/'), in the run's order."""
    return [b for b in rows if b["name"].split("/")[0] == name]


def cell(b, prefix):
    """spread(), or a dash where the row has no such series."""
    key = (prefix + "_ms") if prefix else "ms"
    return spread(b, prefix) if key in b else "–"


def times(a, b):
    """a ÷ b of two counters, or a dash where either is missing."""
    return f"{a / b:.2f}" if a is not None and b else "–"


def num(b, key, fmt):
    """The counter in this format, or a dash where the row has none."""
    return format(b[key], fmt) if key in b else "–"


def paired(b):
    return f"**{b['ratio']:.2f}** ({b['paired_ratio']:.2f})" if "paired_ratio" in b else "–"


jobs_rows = named("RenderJobs")
if jobs_rows:
    out += ["## orvane-render over many jobs: the flap as a PNG sequence", "",
            "Whole runs of the program (`--animation 0:N --png DIR/f.png`, Medium) at each "
            "`--jobs`, in turns: one round is a run at every job count, each round starting at "
            "the next count. Medians of the rounds; the wall time's range in parentheses. CPU s: "
            "the user and system time of the renderer and its workers (getrusage, "
            "RUSAGE_CHILDREN). Speedup: the one-job run's wall time ÷ this one's, of the "
            "medians, in parentheses the median of each round's own ratio.", "",
            "Efficiency: the run's CPU-time floor ÷ its wall time, where the floor is the CPU "
            "seconds of the one-job run ÷ min(jobs, cores): the one job's work spread evenly "
            "over the processors it can use, with nothing for each worker's own start or its "
            "waits. The driver draws with threads of its own, so a one-job run can take more "
            "CPU time than wall time and its efficiency exceed 1; what counts is how it holds "
            "as the jobs grow. Busy: the run's own CPU seconds ÷ (min(jobs, cores) × its wall "
            "time), how much of the processors it can use it kept at work, useful or not.", ""]
    for b in jobs_rows:
        counts = sorted(int(k[1:-len("_wall_s")]) for k in b
                        if k.startswith("j") and k.endswith("_wall_s"))
        out += [f"### {int(b['width'])} × {int(b['height'])}, {int(b['frames'])} frames "
                f"({int(b['iterations'])} rounds, {int(b['cores'])} cores)", "",
                "| jobs | wall s | ms a frame | CPU s | speedup (paired) | efficiency | busy |",
                "|---|---|---|---|---|---|---|"]
        for j in counts:
            c = lambda name: b[f"j{j}_{name}"]
            out.append(f"| {j} | {c('wall_s'):.2f} ({c('wall_min'):.2f}–{c('wall_max'):.2f}) | "
                       f"{ms(c('ms_per_frame'))} | {c('cpu_s'):.2f} | "
                       f"{c('speedup'):.2f} ({c('paired_speedup'):.2f}) | "
                       f"**{c('efficiency'):.2f}** | "
                       + (f"{c('busy'):.2f} |" if f"j{j}_busy" in b else "– |"))
        out.append("")

levels = named("PngLevel")
if levels:
    bmp = levels[0].get("bmp_bytes")
    out += ["## orvane-render's PNG levels: a 1920 × 1080 frame beside the same picture as BMP",
            "",
            "A real frame of the creature written as PNG at each zlib level (`--png-level`), in "
            "turns with the same picture as BMP, each into a replacing file as the renderer "
            "writes its frames. Medians ms, the range in parentheses"
            + (f"; the BMP is {int(bmp):,} bytes." if bmp else "."), "",
            "| level | PNG ms | BMP ms | PNG ÷ BMP (paired) | PNG bytes | bytes ÷ BMP's |",
            "|---|---|---|---|---|---|"]
    for b in levels:
        level = int(b["name"].split("/")[1])
        mark = " (default)" if b.get("default_level") == level else ""
        size = num(b, "bytes", ",.0f")
        share = f"{b['bytes'] / b['bmp_bytes']:.3f}" if b.get("bmp_bytes") and "bytes" in b else "–"
        out.append(f"| {level}{mark} | {cell(b, '')} | {cell(b, 'floor')} | {paired(b)} | "
                   f"{size} | {share} |")
    out.append("")

for b in named("PngSequence"):
    out += ["## orvane-render: a 1080p PNG sequence beside the same sequence as BMP", "",
            f"Whole runs of the program writing {int(b['frames'])} frames of the flap at "
            f"{int(b['width'])} × {int(b['height'])}, Medium, one job, as PNG (the default "
            "level) and as BMP, in turns, each into an empty folder. Medians ms, ranges in "
            "parentheses; the bytes are the whole sequence's.", "",
            "| PNG run | BMP run | PNG ÷ BMP (paired) | PNG bytes | BMP bytes |",
            "|---|---|---|---|---|",
            f"| {cell(b, '')} | {cell(b, 'floor')} | {paired(b)} | {num(b, 'bytes', ',.0f')} | "
            f"{num(b, 'bmp_bytes', ',.0f')} |", ""]

for b in named("SinglePicture"):
    out += ["## orvane-render: one picture from the start of the program to its file", "",
            "`orvane-render --png FILE`, Medium, 340 × 296, the whole run: with the shader cache "
            "an earlier run filled, and cold (MESA_SHADER_CACHE_DISABLE: the driver compiles "
            "its shaders again). Start: `orvane-render --ray FILE`, which starts the process "
            "and the driver and makes the context, and draws nothing. Floor: a frame of a run, "
            "the same picture drawn, read back and saved as PNG in a process whose context is "
            "already running. In turns; medians ms, ranges in parentheses.", "",
            "| program | cold | start | floor: a frame of a run | program ÷ floor (paired) | "
            "cold ÷ floor |",
            "|---|---|---|---|---|---|",
            f"| {cell(b, '')} | {cell(b, 'cold')} | {cell(b, 'start')} | {cell(b, 'floor')} | "
            f"{paired(b)} | {times(b.get('cold_ms'), b.get('floor_ms'))} |", ""]

for b in named("GltfExport"):
    out += ["## orvane-render: a High glb beside a single High PNG and its floor", "",
            "In one process, High, 340 × 296, the default pose, in turns. Program: the frame "
            "recorded as the renderer records it, the mesh built and the glb written. Capture: "
            "the recording and the build alone. Frame: the frame the mesh is recorded from, "
            "drawn to glFinish. PNG: the same frame drawn, read back and saved "
            "as PNG. Floor: the frame drawn (to glFinish), then the glb's bytes with one write "
            "and fsync. Medians ms, ranges in parentheses.", "",
            "| glb bytes | program | capture | frame | PNG | floor | glb ÷ PNG | "
            "glb ÷ floor (paired) |",
            "|---|---|---|---|---|---|---|---|",
            f"| {num(b, 'bytes', ',.0f')} | {cell(b, '')} | {cell(b, 'capture')} | "
            f"{cell(b, 'frame')} | {cell(b, 'png')} | "
            f"{cell(b, 'floor')} | **{times(b.get('ms'), b.get('png_ms'))}** | {paired(b)} |", ""]
    if "ms" in b and "capture_ms" in b:
        out += [f"The write beyond the recording and build (program − capture): "
                f"{ms(b['ms'] - b['capture_ms'])} ms.", ""]
    # The build and write beyond the frame need the frame, or the write, alone beside them.
    write = b.get("write_ms")
    if write is None and "frame_ms" in b and "floor_ms" in b:
        write = b["floor_ms"] - b["frame_ms"]
    if write and "frame_ms" in b:
        out += [f"Build and write beyond the frame ÷ the write floor, (program − frame) ÷ "
                f"(floor − frame): **{(b['ms'] - b['frame_ms']) / write:.2f}**.", ""]
    else:
        out += ["Build and write beyond the frame ÷ the write floor: not measured here (it "
                "needs the frame alone, or the write alone, timed beside the others).", ""]

objs = named("ObjExport")
if objs:
    out += ["## orvane-render: the OBJ export beside its floor", "",
            "The OBJ and MTL text of a recorded mesh written to disk (program), the same into a "
            "file system in memory (/dev/shm), the same text made number by number with printf "
            "and written with one write and fsync each, and the floor: the program's bytes "
            "with one write and fsync each. In turns; medians ms, ranges in parentheses.", "",
            "| detail | bytes (OBJ + MTL) | program | in memory | printf | floor | "
            "program ÷ floor (paired) | printf ÷ floor |",
            "|---|---|---|---|---|---|---|---|"]
    for b in objs:
        size = num(b, "bytes", ",.0f")
        out.append(f"| {b.get('label', '')} | {size} | {cell(b, '')} | {cell(b, 'memory')} | "
                   f"{cell(b, 'printf')} | {cell(b, 'floor')} | {paired(b)} | "
                   f"{times(b.get('printf_ms'), b.get('floor_ms'))} |")
    out.append("")

welds = named("WeldHighFrame")
fits = named("FitRun")
cycles = named("FlapCycles")
if welds or fits or cycles:
    out += ["## orvane-render: the welder, --fit and the flap's cycles beside their floors", "",
            "Welder: a High frame's recorded corners (kept in memory) welded into the mesh, "
            "in the capture's chunks; floor: one pass over the same corners taking each back to "
            "model space. --fit: the flap (every fourth of its 201 frames, 340 × 296, PNG) with "
            "`--fit`; floor: the same run without it. Cycles: the flap's 201 frames (frame "
            "k + 100 is frame k); floor: its first 100. In turns; medians ms, ranges in "
            "parentheses.", "",
            "| what | program | floor | program ÷ floor (paired) |", "|---|---|---|---|"]
    for b in welds + fits + cycles:
        out.append(f"| {b.get('label', b['name'])} | {cell(b, '')} | {cell(b, 'floor')} | "
                   f"{paired(b)} |")
    out.append("")

for b in named("MeshMemory"):
    out += ["## orvane-render: the memory of a High glb run", "",
            "The greatest resident size of any process of `orvane-render --quality high --gltf` "
            "(GNU time, and wait4 for the processes that end after it) "
            "beyond that of `--quality high --png`, the median of "
            f"{int(b['iterations'])} pairs of runs, against the glb's size.", "",
            "| High PNG run | glb run above it | glb file | above ÷ file |", "|---|---|---|---|",
            f"| {num(b, 'picture_mb', '.1f')} MB | {num(b, 'above_mb', '.1f')} MB | "
            f"{num(b, 'file_mb', '.2f')} MB | **{num(b, 'ratio', '.2f')}** |", ""]

keyed = [b for b in rows if b["name"].startswith("KeyedRun")]
for b in keyed:
    out += ["## Key poses: a keyed run beside the same run without keys", "",
            f"orvane-render writing {int(b['frames'])} PNG frames at Poor, 340 × 296, one job: "
            "\"Animation\" keyed 0, 100 and 200 on frames 0, 100 and 200, beside "
            "--animation 0:200 (the same frames, byte for byte, checked). Whole runs of the "
            "program, in turns.", "",
            "| keyed | without keys | keyed ÷ without (paired) |", "|---|---|---|",
            f"| {spread(b, '')} | {spread(b, 'floor')} | "
            f"**{b['ratio']:.3f}** ({b['paired_ratio']:.3f}) |", ""]
for b in rows:
    if b["name"].startswith("KeyInBetweens"):
        out += [f"The in-betweens themselves, all 32 numbers of a frame through four keys, "
                f"smooth: {b['us_per_frame']:.2f} µs a frame.", ""]
flap = [b for b in rows if b["name"].startswith("FlapExport")]
if flap:
    out += ["## The flap (--animation 0:200) as one scene and as 201 pictures, one job", "",
            "| output | s |", "|---|---|"]
    for b in flap:
        out.append(f"| {b['label']} | {b['real_time']:.2f} |")
    out.append("")

for b in rows:
    if b["name"].startswith("SceneCameraAndLights"):
        out += ["## The scene with the run's camera and lights beside it without them", "",
                "The flap's 201 frames with the camera turning round the creature, recorded "
                "once; the scene's bytes made with its camera node (and its two channels) and "
                "the two lights, and without them, in turns.", "",
                "| with camera and lights, ms | without, ms | ratio (paired) | bytes with | "
                "bytes without | ratio |", "|---|---|---|---|---|---|",
                f"| {spread(b, '')} | {spread(b, 'floor')} | **{b['ratio']:.3f}** "
                f"({b['paired_ratio']:.3f}) | {int(b['bytes']):,} | {int(b['floor_bytes']):,} | "
                f"**{b['bytes'] / b['floor_bytes']:.4f}** |", ""]

fmt = [b for b in rows if b["name"].startswith("FormatNumbers")]
if fmt:
    out += ["## Formatting 300 000 export numbers", "", "| way | ms |", "|---|---|"]
    for b in fmt:
        out.append(f"| {b['label']} | {ms(b['real_time'])} |")
    out.append("")

growth = [b for b in rows if b["name"].startswith("TenThousandFrames")]
for b in growth:
    out += ["## Growth over 10 000 frames", "",
            f"{int(b['frames']):,} frames at Poor through every style and switch, after one "
            "round of all of them, in a process that has drawn nothing else.", "",
            "| | before | after | change |", "|---|---|---|---|"]
    for key, name in (("heap", "heap in use (mallinfo2)"), ("rss", "resident size")):
        before, after = b[key + "_before"], b[key + "_after"]
        out.append(f"| {name} | {before / 1024:,.0f} KiB | {after / 1024:,.0f} KiB | "
                   f"{(after - before) / 1024:+,.0f} KiB |")
    out.append("")

profiles = []
for name, title in (("frame", "Medium, Normal, switches off"), ("fire", "Medium, Normal, fire"),
                    ("poor", "Poor, Normal, switches off")):
    path = os.path.join(results, f"profile-{name}.json")
    if os.path.exists(path):
        with open(path) as f:
            profiles.append((title, json.load(f)))
if profiles:
    out += ["## Instruction profile of one frame (valgrind callgrind)", "",
            "| frame | instructions | project's code | GLU | GL driver | other (libc, libm, toolkit) |",
            "|---|---|---|---|---|---|"]
    for title, p in profiles:
        out.append(f"| {title} | {p['instructions']:,} | {100 * p['project']:.2f} % | "
                   f"{100 * p['GLU']:.1f} % | {100 * p['driver']:.1f} % | {100 * p['other']:.1f} % |")
    out.append("")

startup = os.path.join(results, "startup.txt")
if os.path.exists(startup):
    runs = {}
    for line in open(startup):
        parts = line.split()
        if len(parts) == 2:
            runs.setdefault(parts[0], []).append(float(parts[1]))
    out += ["## Start to first frame of the real program (Xvfb)", "",
            "| shader cache | runs | median ms | range ms |", "|---|---|---|---|"]
    for kind, title in (("cold", "cold (empty)"), ("warm", "warm (filled by an earlier run)")):
        v = runs.get(kind, [])
        if v:
            out.append(f"| {title} | {len(v)} | {statistics.median(v):.0f} | "
                       f"{min(v):.0f}–{max(v):.0f} |")
    out.append("")

timer = os.path.join(results, "timer.txt")
if os.path.exists(timer):
    out += ["## The Animate timer's loop (orvane-timer-loop, Xvfb)", "",
            "A window whose draw takes FRAME ms, marked for redrawing by the 0.025 s timer.", "",
            "| re-armed with | frame ms | frames a second | idle ms per frame | "
            "timer calls per frame |",
            "|---|---|---|---|---|"]
    for line in open(timer):
        parts = line.split()
        if len(parts) == 5:
            out.append(f"| Fl::{parts[0]} | {parts[1]} | {parts[2]} | {parts[3]} | {parts[4]} |")
    out.append("")

peers_path = os.path.join(results, "peers.json")
if not os.path.exists(peers_path) and os.path.exists(os.path.join(results, "peers.log")):
    out += ["## Peers: other programs on the same work", "",
            "Not measured: a peer failed (the run's peers.log says which).", ""]
if os.path.exists(peers_path):
    with open(peers_path) as f:
        peers = json.load(f)

    def series(values):
        return (f"{ms(1000 * statistics.median(values))} "
                f"({ms(1000 * min(values))}–{ms(1000 * max(values))})")

    out += ["## Peers: other programs on the same work", "",
            "Whole processes, in turns with orvane-render (each turn starts at the next "
            f"program of its row), {peers['turns']} turns after one run of each; medians ms, "
            "ranges in parentheses. ÷ ours: the peer's median ÷ orvane-render's, and in "
            "parentheses the median of each turn's own ratio. The glTF files are "
            "orvane-render's own: the default pose with the run's camera and lights "
            "(`--gltf-scene $PEERS/pose.glb`), through whose camera Blender and f3d draw, and "
            "the flap (`--animation 0:200 --gltf-scene $PEERS/flap.glb`). $PEERS is a folder "
            "of the run's scratch space; f3d runs under the run's Xvfb.", ""]
    for row in peers["rows"]:
        programs = row["programs"]
        ours = programs[0]["seconds"]
        out += [f"### {row['title'][0].upper()}{row['title'][1:]}", "",
                "| program | ms | ÷ ours (paired) |", "|---|---|---|"]
        for p in programs:
            if p is programs[0]:
                ratio = "1"
            else:
                turns = [a / b for a, b in zip(p["seconds"], ours) if b > 0]
                ratio = (f"**{statistics.median(p['seconds']) / statistics.median(ours):.1f}** "
                         f"({statistics.median(turns):.1f})")
            out.append(f"| {p['name']} | {series(p['seconds'])} | {ratio} |")
            if p["own"]:
                work = [o[1] for o in p["own"]]
                imported = [o[0] for o in p["own"]]
                out.append(f"| {p['name']}: its own clock, the work alone (the import "
                           f"{ms(1000 * statistics.median(imported))}) | {series(work)} | "
                           f"**{statistics.median(work) / statistics.median(ours):.1f}** |")
        out += ["", "Commands:", ""]
        for p in programs:
            if len(p["commands"]) == 2:
                out.append(f"- {p['name']}: `{p['commands'][0]}`, and for one frame "
                           f"`{p['commands'][1]}`")
            else:
                out.append(f"- {p['name']}: `{p['commands'][0]}`")
        out.append("")

if failed:
    out += ["## Benchmarks that failed", "", "| benchmark | error |", "|---|---|"]
    for b in failed:
        out.append(f"| {b['name']} | {b.get('error_message', '')} |")
    out.append("")

print("\n".join(out))
