#pragma once

// The ".ray" scene export: while a ray file is open every shape writes a record to it
// instead of drawing.

// Opens the file and writes the header; false, with a line on stderr naming the file, if it
// cannot be created. Finishes a ray file that is still open first.
bool beginRayFile(const char* path);
// Finishes the open ray file, if any. The file takes the place of any earlier file of its
// name only now, once all of it has been written; false, with a line on stderr naming it,
// if it could not be, and then the earlier file is left as it was.
bool endRayFile();
void writeRayTransform(); // the current modelview matrix, opening a record
void writeRayMaterial();  // the stored diffuse colour
