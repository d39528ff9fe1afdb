// The page's "Check an aircraft" given the folder itself, as Chromium's
// folder picker (showDirectoryPicker) and a folder dropped on the page
// (getAsFileSystemHandle) give it: a directory handle, which the page's
// worker walks. Debian's Chromium, headless, from a local server (the
// browser's own private file system, which no file:// page has, holds the
// folders): each fixture of tests/data/aircraft is copied there from the
// disk through a folder input of the test's own, then handed to the page as
// the picker's answer (the picker itself, a window of the system's, is the
// one step not taken) or as a drop's item. Each report must be the fixture's
// .expected byte for byte (what `zelvane-sim check --aircraft FOLDER`
// prints from the folder's parent) with its status, the progress bar must
// rise from 1 to the files the check reads, and the page may ask for
// nothing but its own files; a picker closed unchosen, a picker that fails,
// a dropped file and an empty folder are answered as the page's words say.
// A screenshot is saved on failure. With ZLV_BROWSER=firefox, in Firefox,
// which has no folder picker: there the view must offer its folder input
// and no picker's button, from the disk and from the server.
//   node aircraft_handle_in_chromium.js PAGE_DIR SOURCE_DIR SCREENSHOT_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { openBrowser, foreignRequests, firefox, serve, reportProblem, aircraftReadProblem } = require("./launch");
const { copyIn } = require("./private_files");

const [pageDir, sourceDir, shotDir] = process.argv.slice(2).map((p) => path.resolve(p));
const aircraftDir = path.join(sourceDir, "tests", "data", "aircraft");
// Each fixture, the number of files its check reads, and how the page is
// given it.
const FIXTURES = [["clean", 2], ["mistakes", 6], ["no-setup-file", 1]];
const ROUTES = ["picker", "drop"];

let failures = 0;
function fail(message) {
    console.log("FAIL: " + message);
    failures++;
}

// Gives the page the folder `name` of the private file system as `route`
// does: the picker's answer to a click of its button, or the item of a
// drop on the view (an item as Chromium's drop gives, whose handle is
// asked for during the event).
async function give(page, route, name) {
    if (route === "picker") {
        await page.evaluate((name) => {
            window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle(name);
        }, name);
        await page.click("#aircraft-pick");
        return;
    }
    await page.evaluate(async (name) => {
        const root = await navigator.storage.getDirectory();
        const handle = await root.getDirectoryHandle(name).catch(() => root.getFileHandle(name));
        const drop = new Event("drop", { bubbles: true, cancelable: true });
        let during = true;
        const item = { kind: "file", getAsFileSystemHandle: () => (during ? Promise.resolve(handle) : Promise.reject(new Error("late"))) };
        Object.defineProperty(drop, "dataTransfer", { value: { items: [item] } });
        document.getElementById("aircraft-drop").dispatchEvent(drop);
        during = false;
    }, name);
}

async function shownWhenDone(page, name) {
    await page.waitForFunction((name) => {
        const said = document.getElementById("aircraft-status").textContent;
        return said.startsWith(name) && / checked| could not be checked/.test(said);
    }, { timeout: 20000 }, name);
    return page.evaluate(() => {
        const bar = document.getElementById("aircraft-progress");
        return { text: document.getElementById("aircraft-report").textContent,
                 status: document.getElementById("aircraft-report").dataset.status,
                 said: document.getElementById("aircraft-status").textContent,
                 bar: [bar.hidden, bar.value, bar.max], reads: window.shownReads };
    });
}

async function checkOne(page, route, fixture, reads) {
    await page.evaluate(() => {
        if (window.readsSeen)
            window.readsSeen.disconnect();
        window.shownReads = [];
        window.readsSeen = new MutationObserver(() => window.shownReads.push(document.getElementById("aircraft-read").textContent));
        window.readsSeen.observe(document.getElementById("aircraft-read"), { childList: true, characterData: true, subtree: true });
        document.getElementById("aircraft-status").textContent = "";
    });
    await give(page, route, fixture);
    const shown = await shownWhenDone(page, fixture);
    return reportProblem(`${route}: ${fixture}`, shown, path.join(aircraftDir, fixture + ".expected")) ||
           aircraftReadProblem(`${route}: ${fixture}`, shown, reads);
}

// What the page says when it is given no aircraft: the status it shows,
// the input shown or not, and the report left as it was.
const REFUSALS = [
    { what: "a picker closed with no folder chosen", picker: "AbortError", said: "", input: false },
    { what: "a picker that fails", picker: "SecurityError",
      said: "The folder picker failed (refused): choose the folder below", input: true },
    { what: "a file dropped", drop: "Stairs.acf", said: "Drop the aircraft's folder itself (or choose it with the button)", input: false },
    { what: "an empty folder picked", pick: "empty", said: "That folder holds no files", input: false, report: "" },
    { what: "a folder picked that cannot be read", pick: "gone", gone: true,
      said: /^gone could not be checked: .+; choose the folder below$/, input: true, report: "" },
];

async function refused(page, c) {
    await page.evaluate(async (c) => {
        document.getElementById("aircraft-status").textContent = "";
        document.getElementById("aircraft-report").textContent = "kept";
        document.getElementById("aircraft-input").hidden = true;
        const root = await navigator.storage.getDirectory();
        if (c.drop)
            await (await root.getFileHandle(c.drop, { create: true })).createWritable().then((w) => w.close());
        window.showDirectoryPicker = async () => {
            if (c.picker)
                throw new DOMException("refused", c.picker);
            // A folder gone from the disk once chosen.
            const folder = await root.getDirectoryHandle(c.pick, { create: true });
            if (c.gone)
                await root.removeEntry(c.pick);
            return folder;
        };
    }, { drop: c.drop, picker: c.picker, pick: c.pick, gone: c.gone });
    if (c.drop)
        await give(page, "drop", c.drop);
    else
        await page.click("#aircraft-pick");
    const matches = (said) => (c.said instanceof RegExp ? c.said.test(said) : said === c.said);
    if (c.said)
        await page.waitForFunction((source, exact) => {
            const said = document.getElementById("aircraft-status").textContent;
            return exact ? said === source : new RegExp(source.slice(1, -1)).test(said);
        }, { timeout: 20000 }, c.said instanceof RegExp ? String(c.said) : c.said, !(c.said instanceof RegExp));
    else
        await new Promise((resolve) => setTimeout(resolve, 300));
    const shown = await page.evaluate(() => ({ said: document.getElementById("aircraft-status").textContent,
                                               input: !document.getElementById("aircraft-input").hidden,
                                               report: document.getElementById("aircraft-report").textContent }));
    const want = { input: c.input, report: c.report === undefined ? "kept" : c.report };
    if (!matches(shown.said) || shown.input !== want.input || shown.report !== want.report)
        return `${c.what}: the page shows ${JSON.stringify(shown)}, not ${String(c.said)} with ${JSON.stringify(want)}`;
    return null;
}

// Firefox: the folder input offered, the picker's button not, at both
// widths, from the disk and the server.
async function inputOffered(browser, base) {
    for (const origin of ["file://" + pageDir + "/", base]) {
        const page = await browser.newPage();
        for (const width of [1280, 360]) {
            await page.setViewport({ width, height: 800 });
            await page.goto(origin + "index.html", { waitUntil: "load" });
            const shown = await page.evaluate(() => {
                const seen = (e) => !e.hidden && e.getClientRects().length > 0;
                return [seen(document.getElementById("aircraft-pick")), seen(document.getElementById("aircraft-choose"))];
            });
            if (JSON.stringify(shown) !== "[false,true]") {
                fail(`${origin}, ${width} px: the picker's button and the folder input shown: ${shown}, not false,true`);
                fs.mkdirSync(shotDir, { recursive: true });
                await page.screenshot({ path: path.join(shotDir, `handle-${origin.split(":")[0]}-${width}-input.png`), fullPage: true });
            }
        }
        await page.close();
    }
}

async function main() {
    const { browser, close } = await openBrowser(puppeteer);
    const server = await serve(pageDir);
    const base = `http://127.0.0.1:${server.address().port}/`;
    if (firefox) {
        try {
            await inputOffered(browser, base);
        } finally {
            await close();
            server.close();
        }
        if (!failures)
            console.log("Firefox, from the disk and a server, at 1280 and 360 px: the folder input offered, no picker's button");
        process.exit(failures ? 1 : 0);
    }
    try {
        const page = await browser.newPage();
        const foreign = foreignRequests(page, base);
        page.on("pageerror", (e) => fail(`the page threw: ${e.message}`));
        const shot = async (name) => {
            fs.mkdirSync(shotDir, { recursive: true });
            await page.screenshot({ path: path.join(shotDir, `handle-${name}.png`), fullPage: true });
        };
        for (const width of [1280, 360]) {
            await page.setViewport({ width, height: 800 });
            await page.goto(base + "index.html", { waitUntil: "load" });
            const controls = await page.evaluate(() => [!document.getElementById("aircraft-pick").hidden,
                                                         document.getElementById("aircraft-input").hidden]);
            if (JSON.stringify(controls) !== "[true,true]")
                fail(`${width} px: the picker's button shown, the folder input hidden: ${controls}`);
            for (const [fixture] of FIXTURES)
                if (width === 1280)
                    await copyIn(page, path.join(aircraftDir, fixture));
            for (const route of ROUTES)
                for (const [fixture, reads] of FIXTURES) {
                    let problem;
                    try {
                        problem = await checkOne(page, route, fixture, reads);
                    } catch (e) {
                        problem = `${route}: ${fixture}: ${e.message}`;
                    }
                    if (problem) {
                        fail(`${width} px: ${problem}`);
                        await shot(`${width}-${route}-${fixture}`);
                    }
                }
        }
        for (const c of REFUSALS) {
            let problem;
            try {
                problem = await refused(page, c);
            } catch (e) {
                problem = `${c.what}: ${e.message}`;
            }
            if (problem) {
                fail(problem);
                await shot(c.what.replace(/\W+/g, "-"));
            }
        }
        if (foreign.length)
            fail(`the page asked for what is not its own: ${foreign.join(", ")}`);
        await page.close();
    } finally {
        await close();
        server.close();
    }
    if (!failures)
        console.log(`the page given the folder itself, picked and dropped, at 1280 and 360 px: ${FIXTURES.length} aircraft folders checked as zelvane-sim prints them, the progress read to its end, ${REFUSALS.length} refusals as said, no request but its own files`);
    process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
