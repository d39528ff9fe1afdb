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

module.exports = { openBrowser, foreignRequests, firefox, serve };
