#pragma once

// The script of the web page (the page's module, then src/render/web/viewer.js with
// three.js, bundled by esbuild as a step of the build), ready to stand inline in the page.
// Null in a build made without emscripten, three.js or esbuild (scripts/setup.sh installs
// them).
const char* htmlViewerScript();

// The sample poses that are installed with the programs (data/poses), for the page's menu
// of them: a JSON array of {"name", "text"}, the file's name without ".pos" and its text.
// Null where htmlViewerScript() is.
const char* htmlSamplePoses();
