'use strict';
// Writes the viewer's bundle (argv[2]) as the C++ source of htmlViewerScript() (argv[4]),
// ready to stand inline in a page's <script> element, with three.js's licence (argv[3]) at
// its top: the bundle holds three.js, whose licence asks for its notice in every copy.
const fs = require('fs');

const licence = fs.readFileSync(process.argv[3], 'utf8').replace(/\*\//g, '* /');
let script = '/* The viewer below bundles three.js (https://threejs.org), under this licence:\n\n' +
    licence.trimEnd() + '\n*/\n' + fs.readFileSync(process.argv[2], 'utf8');
// Inside a <script> element "</script" would end it and "<!--" change how it ends; in the
// bundle they can only stand in strings and regular expressions, where "<\/" and "<\!" read
// the same.
script = script.replace(/<\/script/gi, '<\\/script').replace(/<!--/g, '<\\!--');
const delimiter = 'orvane';
if (script.includes(')' + delimiter + '"')) throw new Error('the bundle holds the delimiter');
const pieces = [];
for (let i = 0; i < script.length; i += 16384)
    pieces.push('R"' + delimiter + '(' + script.slice(i, i + 16384) + ')' + delimiter + '"');
fs.writeFileSync(process.argv[4],
    '// Made by the build from the web page\'s viewer and three.js: not to be edited.\n' +
    '#include "render/web/HtmlViewer.h"\n\n' +
    'const char* htmlViewerScript() {\n    return\n' + pieces.join('\n') + ';\n}\n');
