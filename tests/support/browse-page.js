'use strict';
// Opens a page of orvane-render's in Debian's chromium, headless, with every host name
// unresolvable, the window sized so that the page's view is the picture's size, and saves
// screenshots of its view. Arguments: the folder of the npm modules (puppeteer-core), the
// page's address, the folder for the screenshots and downloads, the picture's width and
// height, then the actions made before the last screenshot:
//   BUTTON:DX:DY      a mouse drag (left, middle or right) from the view's centre
//   click:ID          a click on the element of that id
//   wait:MS           a pause
//   set:NAME=VALUE    the slider whose accessible name is NAME moved to VALUE
//   select:ID=VALUE   the choice VALUE of the menu of that id
//   open:PATH         the file given to "Open Position File"
//   value:ID=VALUE    the input of that id set to VALUE, as a person changes it
//   save              "Save Position File": prints the file it downloads
//   save:ID:A,B       a click on the button of that id: prints the files A, B it downloads
//   key:KEY           a key pressed over the view
//   shot              a screenshot of the view now (shot-N.png, N from 0)
// Prints one line per console message, page error and request ("CONSOLE type text",
// "PAGEERROR text", "REQUEST url"), after each action the animation's clock ("CLOCK text"),
// the address fragment ("HASH text"), the page's message ("MESSAGE text") and the values
// its sliders show ("VALUES a,b,..."), for each download "SAVED json-text", then "DONE"; the
// last screenshot is shot.png.
const fs = require('fs');
const path = require('path');
const puppeteer = require(path.join(path.resolve(process.argv[2]), 'puppeteer-core'));

(async () => {
    const [, , , address, folder, widthText, heightText, ...actions] = process.argv;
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
        await page.setViewport({ width: width + 230, height: height + 40, deviceScaleFactor: 1 });
        page.on('console', (m) => console.log(`CONSOLE ${m.type()} ${m.text()}`));
        page.on('pageerror', (e) => console.log(`PAGEERROR ${e.message}`));
        page.on('request', (r) => console.log(`REQUEST ${r.url().slice(0, 200)}`));
        const downloads = path.join(folder, 'downloads');
        fs.mkdirSync(downloads, { recursive: true });
        const session = await page.createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
        await page.goto(address, { waitUntil: 'load' });
        await page.waitForSelector('body[data-ready="true"]', { timeout: 120000 });
        // The window that leaves the view the picture's size, whatever the controls take.
        const canvas = await page.$('#orvane-canvas');
        const box = await canvas.boundingBox();
        await page.setViewport({ width: Math.round(width + 230 + width - box.width),
                                 height: Math.round(height + 40 + height - box.height),
                                 deviceScaleFactor: 1 });
        const frames = () => page.evaluate(() => new Promise((done) =>
            requestAnimationFrame(() => requestAnimationFrame(done))));
        await frames();
        let shots = 0;
        for (const action of actions) {
            const [kind, ...rest] = action.split(':');
            const argument = rest.join(':');
            if (kind === 'click') {
                await page.click('#' + argument);
            } else if (kind === 'wait') {
                await new Promise((done) => setTimeout(done, Number(argument)));
            } else if (kind === 'set') {
                const [name, value] = argument.split('=');
                await page.evaluate((name, value) => {
                    const label = [...document.querySelectorAll('label')].find((l) => l.textContent === name);
                    const input = document.getElementById(label.htmlFor);
                    input.value = value;
                    input.dispatchEvent(new Event('input', { bubbles: true }));
                }, name, value);
            } else if (kind === 'select') {
                const [id, value] = argument.split('=');
                await page.select('#' + id, value);
            } else if (kind === 'open') {
                const input = await page.$('#orvane-open');
                await input.uploadFile(argument);
                await new Promise((done) => setTimeout(done, 300));
            } else if (kind === 'value') {
                const [id, value] = argument.split('=');
                await page.evaluate((id, value) => {
                    const input = document.getElementById(id);
                    input.value = value;
                    input.dispatchEvent(new Event('change', { bubbles: true }));
                }, id, value);
            } else if (kind === 'save') {
                const [id, names] = rest.length ? [rest[0], rest[1].split(',')]
                                                : ['orvane-save', ['creature.pos']];
                const files = names.map((name) => path.join(downloads, name));
                for (const file of files) if (fs.existsSync(file)) fs.unlinkSync(file);
                await page.click('#' + id);
                for (const file of files) {
                    for (let i = 0; i < 100 && !fs.existsSync(file); ++i) {
                        await new Promise((done) => setTimeout(done, 50));
                    }
                    await new Promise((done) => setTimeout(done, 50)); // written whole
                    console.log(`SAVED ${JSON.stringify(fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null)}`);
                }
            } else if (kind === 'key') {
                await page.mouse.move(box.x + 10, box.y + 10);
                await page.keyboard.press(argument);
            } else if (kind === 'shot') {
                await frames();
                await canvas.screenshot({ path: path.join(folder, `shot-${shots++}.png`) });
            } else {
                const start = await canvas.boundingBox();
                const x = start.x + Math.round(width / 2), y = start.y + Math.round(height / 2);
                await page.mouse.move(x, y);
                await page.mouse.down({ button: kind });
                await page.mouse.move(x + Number(rest[0]), y + Number(rest[1]), { steps: 4 });
                await page.mouse.up({ button: kind });
            }
            const state = await page.evaluate(() => ({
                clock: document.getElementById('orvane-clock').textContent,
                hash: window.location.hash,
                message: document.getElementById('orvane-message').textContent,
                values: [...document.querySelectorAll('#orvane-sliders output')].map((o) => o.textContent),
            }));
            console.log(`CLOCK ${state.clock}`);
            console.log(`HASH ${state.hash}`);
            console.log(`MESSAGE ${state.message}`);
            console.log(`VALUES ${state.values.join(',')}`);
        }
        // Two frames of the page's own drawing, then the picture as shown.
        await frames();
        await canvas.screenshot({ path: path.join(folder, 'shot.png') });
    } finally {
        await browser.close();
    }
    console.log('DONE');
})().catch((error) => {
    console.log(`FAILED ${error}`);
    process.exit(1);
});
