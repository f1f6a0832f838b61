// Runs the Khronos glTF validator on each file named after the validator's folder and
// prints, per file, "RESULT errors warnings infos hints path" and then every message.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require(path.resolve(process.argv[2]));

(async () => {
    for (const file of process.argv.slice(3)) {
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)));
        const issues = report.issues;
        console.log(`RESULT ${issues.numErrors} ${issues.numWarnings} ${issues.numInfos} ${issues.numHints} ${file}`);
        const severities = ['error', 'warning', 'info', 'hint'];
        for (const m of issues.messages)
            console.log(`  ${severities[m.severity]} ${m.code} ${m.pointer || ''} ${m.message}`);
    }
})().catch((error) => {
    console.log(`FAILED ${error}`);
    process.exit(1);
});
