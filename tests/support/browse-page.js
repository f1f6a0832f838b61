'use strict';
// Opens a page of orvane-render's in Debian's chromium, headless, with every host name
// unresolvable, and saves a screenshot of its picture. Arguments: the folder of the npm
// modules (puppeteer-core), the page's address, the screenshot's path, the picture's width
// and height, then the actions made before the screenshot: a mouse drag BUTTON:DX:DY (left,
// middle or right) from the picture's centre, click:ID (the element of that id), wait:MS.
// Prints one line per console message, page error and request ("CONSOLE type text",
// "PAGEERROR text", "REQUEST url"), the animation's clock after each action ("CLOCK text"),
// then "DONE".
const path = require('path');
const puppeteer = require(path.join(path.resolve(process.argv[2]), 'puppeteer-core'));

(async () => {
    const [, , , address, shot, widthText, heightText, ...actions] = process.argv;
    const width = parseInt(widthText, 10), height = parseInt(heightText, 10);
    const browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        timeout: 120000, // a loaded machine starts it slowly
        protocolTimeout: 240000,
        args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader',
               '--use-angle=swiftshader', '--host-resolver-rules=MAP * ~NOTFOUND',
               '--hide-scrollbars'],
    });
    try {
        const page = await browser.newPage();
        await page.setViewport({ width, height: height + 60, deviceScaleFactor: 1 });
        page.on('console', (m) => console.log(`CONSOLE ${m.type()} ${m.text()}`));
        page.on('pageerror', (e) => console.log(`PAGEERROR ${e.message}`));
        page.on('request', (r) => console.log(`REQUEST ${r.url().slice(0, 200)}`));
        await page.goto(address, { waitUntil: 'load' });
        await page.waitForSelector('body[data-ready="true"]', { timeout: 120000 });
        for (const action of actions) {
            const [kind, ...rest] = action.split(':');
            if (kind === 'click') {
                await page.click('#' + rest[0]);
            } else if (kind === 'wait') {
                await new Promise((done) => setTimeout(done, Number(rest[0])));
            } else {
                const x = width / 2, y = height / 2;
                await page.mouse.move(x, y);
                await page.mouse.down({ button: kind });
                await page.mouse.move(x + Number(rest[0]), y + Number(rest[1]), { steps: 4 });
                await page.mouse.up({ button: kind });
            }
            const clock = await page.$eval('#orvane-clock', (e) => e.textContent);
            console.log(`CLOCK ${clock}`);
        }
        // Two frames of the page's own drawing, then the picture as shown.
        await page.evaluate(() => new Promise((done) =>
            requestAnimationFrame(() => requestAnimationFrame(done))));
        const canvas = await page.$('#orvane-canvas');
        await canvas.screenshot({ path: shot });
    } finally {
        await browser.close();
    }
    console.log('DONE');
})().catch((error) => {
    console.log(`FAILED ${error}`);
    process.exit(1);
});
