'use strict';
// Times one pose of the web page's module (argv[2]) in node: argv[3] poses after a warm-up,
// with "Animation" at argv[4] (0: the start pose). Prints "SECONDS s", the mean of one pose.
const path = require('path');
const OrvaneModule = require(path.resolve(process.argv[2]));

OrvaneModule().then((module) => {
    const count = Number(process.argv[3]);
    module._orvane_set_control(3, Number(process.argv[4]));
    for (let i = 0; i < 50; ++i) module._orvane_pose();
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) module._orvane_pose();
    console.log(`SECONDS ${Number(process.hrtime.bigint() - start) / 1e9 / count}`);
});
