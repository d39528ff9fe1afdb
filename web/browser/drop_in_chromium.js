// Files and folders dropped on the page in a real browser: Debian's
// Chromium, headless, driven by puppeteer-core, opens
// build/web/page/index.html from the disk and from a local server and
// drops on it, through the DevTools protocol's Input.dispatchDragEvent (a
// drag entering, moving over and dropped on the view's drop area, with the
// real paths of the test data, as a file manager gives them), a setup file
// of tests/data/check on "Check a Zelvane.ini" and an aircraft folder of
// tests/data/aircraft on "Check an aircraft". Each report must be the
// command line's stored output for it (the .expected the native suite
// holds to what zelvane-sim prints) byte for byte, with its status; a file
// dropped where a folder is wanted must be refused in words. The page may
// ask for its own files and nothing else; a screenshot is saved on
// failure.
//   node drop_in_chromium.js PAGE_DIR SOURCE_DIR SCREENSHOT_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { onEachOrigin, reportProblem } = require("./launch");

const [pageDir, sourceDir, shotDir] = process.argv.slice(2).map((p) => path.resolve(p));
const checkDir = path.join(sourceDir, "tests", "data", "check");
const aircraftDir = path.join(sourceDir, "tests", "data", "aircraft");

// What is dropped where, and what the page must then show: a setup file's
// report (a clean file with a finding, one with many, one the plug-in
// cannot read), an aircraft's (clean, many findings in subfolders, no
// setup file), or the words refusing a file where a folder is wanted.
const CASES = [
    { target: "#drop", dropped: path.join(checkDir, "example.ini"), status: "#status", report: "#report" },
    { target: "#drop", dropped: path.join(checkDir, "down-and-up.ini"), status: "#status", report: "#report" },
    { target: "#drop", dropped: path.join(checkDir, "tab-inside-key.ini"), status: "#status", report: "#report" },
    { target: "#aircraft-drop", dropped: path.join(aircraftDir, "clean"), status: "#aircraft-status",
      report: "#aircraft-report" },
    { target: "#aircraft-drop", dropped: path.join(aircraftDir, "mistakes"), status: "#aircraft-status",
      report: "#aircraft-report" },
    { target: "#aircraft-drop", dropped: path.join(aircraftDir, "no-setup-file"), status: "#aircraft-status",
      report: "#aircraft-report" },
    { target: "#aircraft-drop", dropped: path.join(aircraftDir, "clean", "Stairs.acf"), status: "#aircraft-status",
      refused: "Drop the aircraft's folder itself (or choose it with the button)" },
];

let failures = 0;
function fail(message) {
    console.log("FAIL: " + message);
    failures++;
}

// A drag from outside the page: entering the target, moving over it, and
// dropped there, carrying `dropped` as a file manager's drag carries a
// path (copy, link or move allowed).
async function drop(page, client, target, dropped) {
    const area = await page.$(target);
    await area.scrollIntoView();
    const box = await area.boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const data = { items: [], files: [dropped], dragOperationsMask: 1 | 2 | 16 };
    for (const type of ["dragEnter", "dragOver", "drop"])
        await client.send("Input.dispatchDragEvent", { type, ...at, data });
}

async function dropOne(page, client, where, c) {
    const name = path.basename(c.dropped);
    await page.$eval(c.status, (e) => { e.textContent = ""; });
    await drop(page, client, c.target, c.dropped);
    if (c.refused) {
        await page.waitForFunction((s) => document.querySelector(s).textContent !== "", { timeout: 20000 }, c.status);
        const said = await page.$eval(c.status, (e) => e.textContent);
        return said.startsWith(c.refused) ? null : `${where}: ${name} dropped on ${c.target}: the page said "${said}", not "${c.refused}..."`;
    }
    await page.waitForFunction((s, n) => new RegExp("^" + n + " (checked|could not be checked)").test(document.querySelector(s).textContent),
                               { timeout: 20000 }, c.status, name.replace(/\./g, "\\."));
    const shown = await page.$eval(c.report, (e) => ({ text: e.textContent, status: e.dataset.status }));
    return reportProblem(`${where}: ${name} dropped`, shown, c.dropped.replace(/\.ini$/, "") + ".expected");
}

// A browser that gives a dropped folder no handle (as Firefox and Safari):
// the page walks its entries instead, which Chromium lets a page from a
// server do but fails for one from file://, where the page must say so.
const WALKED = CASES.filter((c) => c.target === "#aircraft-drop" && !c.refused);
function walkedCase(c, where) {
    return where === "file" ? { ...c, refused: "The dropped folder could not be read (" } : c;
}

// One drop, and a screenshot of the page when what it shows is wrong.
let dropped = 0;
async function dropAndJudge(page, client, where, c) {
    let problem;
    try {
        problem = await dropOne(page, client, where, c);
    } catch (e) {
        problem = `${where}: ${path.basename(c.dropped)} dropped: ${e.message}`;
    }
    dropped++;
    if (problem) {
        fail(problem);
        fs.mkdirSync(shotDir, { recursive: true });
        await page.screenshot({ path: path.join(shotDir, `${where.replace(/[^a-z0-9]+/gi, "-")}-dropped-${path.basename(c.dropped)}.png`),
                                fullPage: true });
    }
}

async function main() {
    await onEachOrigin(puppeteer, pageDir, fail, async (page, where, base) => {
        const client = await page.createCDPSession();
        for (const width of [1280, 360]) {
            await page.setViewport({ width, height: 800 });
            await page.goto(base + "index.html", { waitUntil: "load" });
            for (const c of CASES)
                await dropAndJudge(page, client, `${where}, ${width} px`, c);
        }
        await page.evaluateOnNewDocument(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; });
        await page.goto(base + "index.html", { waitUntil: "load" });
        for (const c of WALKED)
            await dropAndJudge(page, client, `${where}, no handles`, walkedCase(c, where));
    });
    if (!failures)
        console.log(`the page, from the disk and from a server, at 1280 and 360 px: setup files and aircraft folders dropped on it checked as zelvane-sim prints them, a file dropped for a folder refused, a folder whose entries cannot be walked said so, no request but its own files (${dropped} drops)`);
    process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
