'use strict';
// Writes the page's module (argv[2]: emscripten's glue with the WebAssembly inside, which
// defines OrvaneModule) and the viewer's bundle (argv[3]) as the C++ source (argv[4]) of
// htmlViewerScript(), one script, ready to stand inline in a page's <script> element, and
// the sample poses (the files argv[5] on) as that of htmlSamplePoses().
const fs = require('fs');
const path = require('path');

let script = fs.readFileSync(process.argv[2], 'utf8') + '\n' + fs.readFileSync(process.argv[3], 'utf8');
// Inside a <script> element "</script" would end it and "<!--" change how it ends; in the
// scripts they can only stand in strings and regular expressions, where "<\/" and "<\!" read
// the same.
script = script.replace(/<\/script/gi, '<\\/script').replace(/<!--/g, '<\\!--');
const delimiter = 'orvane';
if (script.includes(')' + delimiter + '"')) throw new Error('the bundle holds the delimiter');
const pieces = [];
for (let i = 0; i < script.length; i += 16384)
    pieces.push('R"' + delimiter + '(' + script.slice(i, i + 16384) + ')' + delimiter + '"');
const poses = process.argv.slice(5).sort().map((file) => ({
    name: path.basename(file, '.pos'), text: fs.readFileSync(file, 'utf8') }));
// In the page's JSON block, where "</" would end the block too.
const posesJson = JSON.stringify(poses).replace(/<\//g, '<\\/');
fs.writeFileSync(process.argv[4],
    '// Made by the build from the page\'s module, its viewer, three.js and the sample poses: not\n' +
    '// to be edited.\n' +
    '#include "render/web/HtmlViewer.h"\n\n' +
    'const char* htmlViewerScript() {\n    return\n' + pieces.join('\n') + ';\n}\n\n' +
    'const char* htmlSamplePoses() {\n    return R"' + delimiter + '(' + posesJson + ')' + delimiter +
    '";\n}\n');
