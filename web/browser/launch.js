// The browser a test of the page drives: Debian's Chromium, headless, with
// the flags given; or, with ZLV_BROWSER=firefox in the environment,
// Debian's Firefox ESR, headless, through WebDriver BiDi (puppeteer's own
// preferences for it, which turn off its updates and reports).
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const firefox = process.env.ZLV_BROWSER === "firefox";

function launch(puppeteer, chromiumArgs, profile) {
    if (firefox)
        return puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true,
                                  userDataDir: profile });
    return puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args: chromiumArgs,
                              ignoreDefaultArgs: true });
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

module.exports = { launch, firefox, serve };
