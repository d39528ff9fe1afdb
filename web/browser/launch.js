// The browser a test of the page drives: Debian's Chromium, headless, with
// the flags given; or, with ZLV_BROWSER=firefox in the environment,
// Debian's Firefox ESR, headless, through WebDriver BiDi (puppeteer's own
// preferences for it, which turn off its updates and reports).
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const firefox = process.env.ZLV_BROWSER === "firefox";

function launch(puppeteer, chromiumArgs, profile) {
    if (firefox)
        return puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true,
                                  userDataDir: profile });
    return puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args: chromiumArgs,
                              ignoreDefaultArgs: true });
}

// A browser on a profile folder of its own: Chromium with the flags every
// page test and benchmark gives it (no sandbox only as root, where Chromium
// refuses one), or Firefox as above unless `chromium` is asked for.
// close() ends it and removes the profile.
async function openBrowser(puppeteer, { chromium = false } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zelvane-chromium-"));
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
    if (process.getuid && process.getuid() === 0)
        args.push("--no-sandbox");
    const browser = chromium
        ? await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args, ignoreDefaultArgs: true })
        : await launch(puppeteer, args, profile);
    const close = async () => {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { browser, close };
}

// The requests `page` makes for what is not its own, as they come, each
// cut to 120 characters: its own are the files under `base`, its module's
// WebAssembly (a data: URL inside the script) and the aircraft check's
// worker (a blob: URL of the page's own script).
function foreignRequests(page, base) {
    const foreign = [];
    page.on("request", (r) => {
        if (!r.url().startsWith(base) && !r.url().startsWith("data:") && !r.url().startsWith("blob:"))
            foreign.push(r.url().slice(0, 120));
    });
    return foreign;
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

// A static server of the page's folder alone, on a port of its own.
function serve(pageDir) {
    const server = http.createServer((request, response) => {
        const name = path.normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^\/+/, "");
        const file = path.join(pageDir, name || "index.html");
        if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
        response.end(fs.readFileSync(file));
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The page opened from the disk and from a local server, each on a page of
// its own in one browser: `body(page, where, base)` runs for each, and a
// page that throws, or asks for what is not its own, fails the test
// through `fail`. The browser and the server end whatever happens.
async function onEachOrigin(puppeteer, pageDir, fail, body) {
    const { browser, close } = await openBrowser(puppeteer);
    const server = await serve(pageDir);
    const origins = [["file", "file://" + pageDir + "/"], ["server", `http://127.0.0.1:${server.address().port}/`]];
    try {
        for (const [where, base] of origins) {
            const page = await browser.newPage();
            const foreign = foreignRequests(page, base);
            page.on("pageerror", (e) => fail(`${where}: the page threw: ${e.message}`));
            await body(page, where, base);
            if (foreign.length)
                fail(`${where}: the page asked for what is not its own: ${foreign.join(", ")}`);
            await page.close();
        }
    } finally {
        await close();
        server.close();
    }
}

// What is wrong with a report as the page shows it (`shown.text`, and
// `shown.status`, with `shown.said` its status line where there is one)
// against the command line's stored output at `expectedPath`: its bytes,
// and its status, the last "(exit status N)" there. null when both are
// right; `what` starts the message.
function reportProblem(what, shown, expectedPath) {
    const expected = fs.readFileSync(expectedPath);
    if (!Buffer.from(shown.text, "utf8").equals(expected))
        return `${what}: the page shows${shown.said ? ` (${shown.said})` : ""}:\n${shown.text}\nnot what zelvane-sim prints:\n${expected}`;
    const statuses = [...expected.toString().matchAll(/\(exit status (\d+)\)/g)];
    if (shown.status !== statuses[statuses.length - 1][1])
        return `${what}: status ${shown.status}`;
    return null;
}

// What is wrong with an aircraft check's reading of a folder of `reads`
// files as the page showed it: the progress bar (`shown.bar`: hidden,
// value, max) must end full, and the counts shown (`shown.reads`) rise from
// the first file opened to the last. null when neither is wrong.
function aircraftReadProblem(what, shown, reads) {
    if (JSON.stringify(shown.bar) !== JSON.stringify([false, reads, reads]))
        return `${what}: the progress bar (hidden, value, max) is ${shown.bar}, not read to its end of ${reads}`;
    const counts = shown.reads.map((t) => /^(\d+) of (\d+) files read$/.exec(t));
    const rising = counts.every((m, i) => m && Number(m[2]) === reads && (i === 0 || Number(m[1]) >= Number(counts[i - 1][1])));
    if (!rising || counts.length < 2 || counts[0][1] !== "1" || counts[counts.length - 1][1] !== String(reads))
        return `${what}: the page showed the files read as ${JSON.stringify(shown.reads)}, not rising from 1 to ${reads}`;
    return null;
}

module.exports = { openBrowser, foreignRequests, firefox, serve, onEachOrigin, reportProblem, aircraftReadProblem };
