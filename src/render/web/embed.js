'use strict';
// Writes the viewer's bundle (argv[2]) as the C++ source of htmlViewerScript() (argv[3]),
// ready to stand inline in a page's <script> element.
const fs = require('fs');

let script = fs.readFileSync(process.argv[2], 'utf8');
// Inside a <script> element "</script" would end it and "<!--" change how it ends; in the
// bundle they can only stand in strings and regular expressions, where "<\/" and "<\!" read
// the same.
script = script.replace(/<\/script/gi, '<\\/script').replace(/<!--/g, '<\\!--');
const delimiter = 'orvane';
if (script.includes(')' + delimiter + '"')) throw new Error('the bundle holds the delimiter');
const pieces = [];
for (let i = 0; i < script.length; i += 16384)
    pieces.push('R"' + delimiter + '(' + script.slice(i, i + 16384) + ')' + delimiter + '"');
fs.writeFileSync(process.argv[3],
    '// Made by the build from the web page\'s viewer and three.js: not to be edited.\n' +
    '#include "render/web/HtmlViewer.h"\n\n' +
    'const char* htmlViewerScript() {\n    return\n' + pieces.join('\n') + ';\n}\n');
