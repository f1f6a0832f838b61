#pragma once

// Floats as short text that reads back exactly, for the mesh files.

// The longest text of one number below: "-1.23456789e-38"; and the room it needs at out,
// where it also writes beyond its text.
constexpr int kFloatTextLength = 15;
constexpr int kFloatTextRoom = 24;
// Writes `value` at `out` as printf's "%.9g" writes it (nine significant digits of the exact
// value, rounded half to even, trailing zeros dropped, "-0", "inf", "-nan"): text that reads
// back as the same float. Returns the end of the text; no terminating NUL.
char* formatFloat(char* out, float value);
