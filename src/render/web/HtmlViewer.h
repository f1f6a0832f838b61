#pragma once

// The script of the web page (src/render/web/viewer.js with the page's module and three.js,
// bundled by esbuild as a step of the build), ready to stand inline in the page. Null in a
// build configured with -DORVANE_WEB_PAGE=OFF or made without emscripten.
const char* htmlViewerScript();

// The sample poses that are installed with the programs (data/poses), for the page's menu
// of them: a JSON array of {"name", "text"}, the file's name without ".pos" and its text.
// Null where htmlViewerScript() is.
const char* htmlSamplePoses();
