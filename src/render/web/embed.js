'use strict';
// Writes the viewer's bundle (argv[2], which holds the page's module and three.js) as the C++
// source of htmlViewerScript() (argv[4]), ready to stand inline in a page's <script>
// element, with three.js's licence (argv[3]) at its top: the bundle holds three.js, whose
// licence asks for its notice in every copy. The sample poses (the files argv[5] on) become
// htmlSamplePoses() in the same source.
const fs = require('fs');
const path = require('path');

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
const poses = process.argv.slice(5).sort().map((file) => ({
    name: path.basename(file, '.pos'), text: fs.readFileSync(file, 'utf8') }));
// In the page's JSON block, where "</" would end the block too.
const posesJson = JSON.stringify(poses).replace(/<\//g, '<\\/');
fs.writeFileSync(process.argv[4],
    '// Made by the build from the web page\'s viewer, its module, three.js and the sample\n' +
    '// poses: not to be edited.\n' +
    '#include "render/web/HtmlViewer.h"\n\n' +
    'const char* htmlViewerScript() {\n    return\n' + pieces.join('\n') + ';\n}\n\n' +
    'const char* htmlSamplePoses() {\n    return R"' + delimiter + '(' + posesJson + ')' +
    delimiter + '";\n}\n');
