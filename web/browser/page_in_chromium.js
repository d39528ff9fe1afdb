// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, opens build/web/page/index.html from the disk and from a
// local server, checks setup files chosen through the page's own file
// input, and compares each report with the command line's stored output
// for the same file (tests/data/check/*.expected, which the native suite
// holds to what zelvane-sim prints) byte for byte, and plots the demo, whose
// SVG must be docs/demo.svg (which the native suite holds to plot's). The page may ask for its
// own files (and its WebAssembly, inside its script) and nothing else; a
// screenshot of the page is saved on failure.
//   node page_in_chromium.js PAGE_DIR SOURCE_DIR SCREENSHOT_DIR [FILE.ini...]
// Each FILE.ini named is checked too, against FILE.expected beside it.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { onEachOrigin, reportProblem } = require("./launch");

const [pageDir, sourceDir, shotDir, ...more] = process.argv.slice(2).map((p) => path.resolve(p));
const checkDir = path.join(sourceDir, "tests", "data", "check");
// A clean file with a finding, one with many, one the plug-in cannot read.
const FIXTURES = ["example.ini", "down-and-up.ini", "tab-inside-key.ini", ...more];

let failures = 0;
function fail(message) {
    console.log("FAIL: " + message);
    failures++;
}

async function checkOne(page, where, given) {
    const file = path.resolve(checkDir, given), fixture = path.basename(file);
    const input = await page.$("#choose");
    await input.uploadFile(file);
    await page.waitForFunction((name) => document.getElementById("status").textContent.startsWith(name + " checked"),
                               { timeout: 20000 }, fixture);
    const shown = await page.$eval("#report", (e) => ({ text: e.textContent, status: e.dataset.status }));
    const expectedPath = file.replace(/\.ini$/, ".expected");
    const problem = reportProblem(`${where}: ${fixture}`, shown, expectedPath);
    if (problem)
        return problem;
    const expected = fs.readFileSync(expectedPath);
    // Each line the report names is a link to that line of the file shown.
    const links = await page.$$eval("#report a", (as) => as.map((a) => a.getAttribute("href")));
    const named = [...expected.toString().matchAll(/\bline (\d+)\b/g)].map((m) => "#line-" + m[1]);
    if (JSON.stringify(links) !== JSON.stringify(named))
        return `${where}: ${fixture}: links ${links} for the lines named ${named}`;
    if (links.length) {
        await page.focus("#report a");
        await page.keyboard.press("Enter");
        const marked = await page.$eval(links[0], (li) => li.classList.contains("marked"));
        if (!marked)
            return `${where}: ${fixture}: Enter on the first link marked no ${links[0]}`;
    }
    return null;
}

async function main() {
    await onEachOrigin(puppeteer, pageDir, fail, async (page, where, base) => {
        for (const width of [1280, 360]) {
            await page.setViewport({ width, height: 800 });
            await page.goto(base + "index.html", { waitUntil: "load" });
            // The demo's plot, shown and offered as docs/demo.svg's bytes.
            try {
                await page.click("#plot");
                await page.waitForFunction(() => document.getElementById("plot-status").textContent.startsWith("Plotted"),
                                           { timeout: 20000 });
                const href = await page.$eval("#plot-save", (a) => a.href);
                const shownSame = await page.$eval("#plot-shown", (img) => img.src === document.getElementById("plot-save").href && img.naturalWidth > 0);
                const svg = Buffer.from(href.replace(/^data:image\/svg\+xml;base64,/, ""), "base64");
                if (!svg.equals(fs.readFileSync(path.join(sourceDir, "docs", "demo.svg"))) || !shownSame)
                    throw new Error("the demo's plot shown or offered is not docs/demo.svg");
            } catch (e) {
                fail(`${where}, ${width} px: plot: ${e.message}`);
                fs.mkdirSync(shotDir, { recursive: true });
                await page.screenshot({ path: path.join(shotDir, `${where}-${width}-plot.png`), fullPage: true });
            }
            for (const fixture of FIXTURES) {
                let problem;
                try {
                    problem = await checkOne(page, `${where}, ${width} px`, fixture);
                } catch (e) {
                    problem = `${where}, ${width} px: ${fixture}: ${e.message}`;
                }
                if (problem) {
                    fail(problem);
                    fs.mkdirSync(shotDir, { recursive: true });
                    await page.screenshot({ path: path.join(shotDir, `${where}-${width}-${path.basename(fixture)}.png`), fullPage: true });
                }
            }
        }
    });
    if (!failures)
        console.log(`the page, from the disk and from a server, at 1280 and 360 px: the demo plotted as docs/demo.svg, ${FIXTURES.length} files checked as zelvane-sim prints them, no request but its own files`);
    process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
