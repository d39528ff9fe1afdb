// The page's "Check an aircraft" in a real browser: Debian's Chromium,
// headless, driven by puppeteer-core, opens the page from the disk and from
// a local server, chooses aircraft folders of tests/data/aircraft through
// the page's folder input, and compares each report with the command
// line's stored output for that folder (its .expected, which the native
// suite holds to what `zelvane-sim check --aircraft FOLDER` prints from
// that folder's parent) byte for byte, with the status it names; the
// progress bar must end full, at the number of files the check reads. The
// page may ask for its own files and nothing else (the worker it starts
// comes from a blob: URL); a screenshot is saved on failure.
//   node aircraft_in_chromium.js PAGE_DIR SOURCE_DIR SCREENSHOT_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { onEachOrigin, firefox, reportProblem, aircraftReadProblem } = require("./launch");

const [pageDir, sourceDir, shotDir] = process.argv.slice(2).map((p) => path.resolve(p));
const aircraftDir = path.join(sourceDir, "tests", "data", "aircraft");
// A clean aircraft, one of many findings (objects in subfolders), one with
// no setup file: those the check is given nothing but the folder for.
const FIXTURES = [["clean", 2], ["mistakes", 6], ["no-setup-file", 1]];

let failures = 0;
function fail(message) {
    console.log("FAIL: " + message);
    failures++;
}

// Firefox's WebDriver BiDi sets no folder on an input (setFiles refuses a
// folder), so there the folder's files are made in the page, each named by
// its path as a folder input names it, and given to the view as the
// input's files, with the change a choice makes.
function filesBelow(folder, name) {
    return fs.readdirSync(folder, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1)).flatMap((e) =>
        e.isDirectory() ? filesBelow(path.join(folder, e.name), name + "/" + e.name)
                        : [{ name: name + "/" + e.name, bytes: fs.readFileSync(path.join(folder, e.name)).toString("base64") }]);
}
async function chooseInFirefox(page, fixture) {
    await page.evaluate((files) => {
        const made = files.map((f) => {
            const file = new File([Uint8Array.from(atob(f.bytes), (c) => c.charCodeAt(0))], f.name.split("/").pop());
            Object.defineProperty(file, "webkitRelativePath", { value: f.name });
            return file;
        });
        const input = document.getElementById("aircraft-choose");
        Object.defineProperty(input, "files", { value: made, configurable: true });
        input.dispatchEvent(new Event("change"));
    }, filesBelow(path.join(aircraftDir, fixture), fixture));
}

async function checkOne(page, where, fixture, reads) {
    // Every count of files read that the page shows, as it shows them.
    await page.evaluate(() => {
        if (window.readsSeen)
            window.readsSeen.disconnect();
        window.shownReads = [];
        window.readsSeen = new MutationObserver(() => window.shownReads.push(document.getElementById("aircraft-read").textContent));
        window.readsSeen.observe(document.getElementById("aircraft-read"), { childList: true, characterData: true, subtree: true });
    });
    if (firefox)
        await chooseInFirefox(page, fixture);
    else
        await (await page.$("#aircraft-choose")).uploadFile(path.join(aircraftDir, fixture));
    await page.waitForFunction((name) => / checked| could not be checked/.test(document.getElementById("aircraft-status").textContent) &&
                                         document.getElementById("aircraft-status").textContent.startsWith(name),
                               { timeout: 20000 }, fixture);
    const shown = await page.evaluate(() => {
        const bar = document.getElementById("aircraft-progress");
        return { text: document.getElementById("aircraft-report").textContent,
                 status: document.getElementById("aircraft-report").dataset.status,
                 said: document.getElementById("aircraft-status").textContent,
                 bar: [bar.hidden, bar.value, bar.max], reads: window.shownReads };
    });
    return reportProblem(`${where}: ${fixture}`, shown, path.join(aircraftDir, fixture + ".expected")) ||
           aircraftReadProblem(`${where}: ${fixture}`, shown, reads);
}

async function main() {
    await onEachOrigin(puppeteer, pageDir, fail, async (page, where, base) => {
        for (const width of [1280, 360]) {
            await page.setViewport({ width, height: 800 });
            await page.goto(base + "index.html", { waitUntil: "load" });
            for (const [fixture, reads] of FIXTURES) {
                let problem;
                try {
                    problem = await checkOne(page, `${where}, ${width} px`, fixture, reads);
                } catch (e) {
                    problem = `${where}, ${width} px: ${fixture}: ${e.message}`;
                }
                if (problem) {
                    fail(problem);
                    fs.mkdirSync(shotDir, { recursive: true });
                    await page.screenshot({ path: path.join(shotDir, `${where}-${width}-aircraft-${fixture}.png`),
                                            fullPage: true });
                }
            }
        }
    });
    if (!failures)
        console.log(`the page, from the disk and from a server, at 1280 and 360 px: ${FIXTURES.length} aircraft folders checked as zelvane-sim prints them, the progress read to its end, no request but its own files`);
    process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
