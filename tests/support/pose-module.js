'use strict';
// Poses the creature with the web page's module (argv[2]) for each line of a poses file
// (argv[3]: a detail level, then every control's value) and writes the records of every
// pose to argv[4] as float64 numbers: for each pose the count of shapes, then their records.
// Prints "SHAPES n", the shapes the module holds at its start.
const fs = require('fs');
const path = require('path');
const OrvaneModule = require(path.resolve(process.argv[2]));

OrvaneModule().then((module) => {
    console.log(`SHAPES ${module._orvane_shape_count()}`);
    const out = [];
    for (const line of fs.readFileSync(process.argv[3], 'utf8').split('\n')) {
        if (!line.trim()) continue;
        const [level, ...values] = line.trim().split(/\s+/).map(Number);
        module._orvane_set_quality(level);
        values.forEach((value, index) => module._orvane_set_control(index, value));
        const count = module._orvane_pose();
        const records = new Float64Array(module.HEAPF64.buffer, module._orvane_pose_record(),
                                         count * 20);
        out.push(new Float64Array([count]), records.slice());
    }
    fs.writeFileSync(process.argv[4], Buffer.concat(out.map((a) => Buffer.from(a.buffer))));
}).catch((error) => {
    console.log(`FAILED ${error}`);
    process.exit(1);
});
