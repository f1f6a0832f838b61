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
with open(os.path.join(results, "bench.json")) as f:
    bench = json.load(f)
ctx = bench["context"]
rows = [b for b in bench["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
growth_path = os.path.join(results, "growth.json")
if os.path.exists(growth_path):
    with open(growth_path) as f:
        rows += json.load(f)["benchmarks"]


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
        f"- CPU: {cpu}, {ctx.get('num_cpus')} cores at {ctx.get('mhz_per_cpu')} MHz; memory {mem}",
        f"- Kernel: {platform.release()}; load average at the start "
        f"{', '.join(f'{x:.1f}' for x in ctx.get('load_avg', []))}",
        f"- OpenGL: {ctx.get('gl_renderer')}, {ctx.get('gl_version')}",
        f"- Run: {ctx.get('date')}, {ctx.get('executable')} "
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
            "Floor: the same bytes with one write and fsync (for reading: one read).", "",
            "| command | bytes | program ms | floor ms | program ÷ floor (paired) |",
            "|---|---|---|---|---|"]
    for b in files:
        name = b["name"].split("/")[0]
        label = b.get("label", "")
        size = f"{int(b['bytes']):,}" if b.get("bytes") else ""
        out.append(f"| {name} {label} | {size} | {spread(b, '')} | {spread(b, 'floor')} | "
                   f"{b['ratio']:.2f} ({b['paired_ratio']:.2f}) |")
    out.append("")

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

print("\n".join(out))
