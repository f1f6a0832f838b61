#!/usr/bin/env python3
"""Shares of one callgrind profile's instructions: the project's own code (files under
src/), GLU, the GL driver (Mesa, llvmpipe and the code it compiles at run time), and the
rest (C and C++ libraries, the toolkit). Prints one JSON object."""
import json
import re
import sys


def shares(path):
    names = {}
    totals = {}
    ob = fl = None
    skip_next = False

    def name(kind, text):
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        key = (kind, m.group(1))
        if m.group(2) is not None:
            names[key] = m.group(2)
        return names.get(key, "?")

    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            c = line[0]
            if c.isdigit() or c in "+-*":
                if skip_next:  # the inclusive cost of a call, counted where it was spent
                    skip_next = False
                    continue
                parts = line.split()
                if len(parts) >= 2:
                    key = category(ob, fl)
                    totals[key] = totals.get(key, 0) + int(parts[1])
                continue
            if "=" not in line:
                continue
            key, value = line.split("=", 1)
            if key == "ob":
                ob = name("ob", value)
            elif key in ("fl", "fi", "fe"):
                fl = name("fl", value)
            elif key == "fn":
                pass
            elif key in ("cob", "cfl", "cfi", "cfn"):
                name({"cob": "ob", "cfl": "fl", "cfi": "fl", "cfn": "fn"}[key], value)
            elif key == "calls":
                skip_next = True
    return totals


def category(ob, fl):
    ob = ob or ""
    fl = fl or ""
    if "/src/" in fl and "orvane" in ob:
        return "project"
    if "libGLU" in ob:
        return "GLU"
    if any(k in ob for k in ("swrast_dri", "libgallium", "libGLX_mesa", "libEGL_mesa",
                             "libglapi", "libLLVM", "libGL.so", "libOpenGL", "libEGL.so",
                             "libGLdispatch", "libdrm")) or ob in ("???", ""):
        return "driver"
    return "other"


if __name__ == "__main__":
    totals = shares(sys.argv[1])
    whole = sum(totals.values()) or 1
    print(json.dumps({"instructions": whole,
                      **{k: totals.get(k, 0) / whole
                         for k in ("project", "GLU", "driver", "other")}}))
