#pragma once

// The script of the web page's viewer (src/render/web/viewer.js with three.js, bundled by
// esbuild as a step of the build), ready to stand inline in the page. Null in a build
// configured with -DORVANE_WEB_PAGE=OFF.
const char* htmlViewerScript();
