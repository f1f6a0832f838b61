#pragma once

// The ".ray" scene export: while a ray file is open every shape writes a record to it
// instead of drawing.
bool beginRayFile(const char* path); // opens the file and writes the header
void endRayFile();
void writeRayTransform(); // the current modelview matrix, opening a record
void writeRayMaterial();  // the stored diffuse colour
