#pragma once

#include "files/PositionFile.h"

class OrbitCamera;

// Where position files meet the program: its camera and control values as a file holds
// them, and a file's applied to them, as "Save Position File" and "Open Position File" do.

// The camera's numbers and every control's value, in index order.
Position positionOf(const OrbitCamera& camera);

// Sets the camera (elevation, azimuth, dolly, twist, look-at point, in that order: a
// negative elevation gets 2π added) and writes each named control, unclamped, in the file's
// order, so that a control named twice takes its later value.
void applyPosition(const Position& position, OrbitCamera& camera);
