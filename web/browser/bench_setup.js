// The page's "Check a Zelvane.ini" against the native tool's, on the same
// file, alternating, in one run (a benchmark, not a test): Debian's
// Chromium, headless, opens the page from the disk, as a pilot opens it;
// each round times `NATIVE check NAME` in the file's folder, then the page
// given the file through its input, from the input's change to the report
// shown. Prints both medians and their ratio; the page's report must be the
// native one, byte for byte.
//   node bench_setup.js PAGE_DIR NATIVE_PROGRAM FILE [ROUNDS]
"use strict";
const { spawnSync } = require("child_process");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { openBrowser } = require("./launch");

const [pageDir, native, file] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const rounds = Number(process.argv[5] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
    const { browser, close } = await openBrowser(puppeteer, { chromium: true });
    const times = { native: [], page: [] };
    let nativeOut = null, pageOut = null;
    try {
        const page = await browser.newPage();
        await page.goto("file://" + pageDir + "/index.html", { waitUntil: "load" });
        for (let round = 0; round < rounds; round++) {
            const start = process.hrtime.bigint();
            const r = spawnSync(native, ["check", path.basename(file)], { cwd: path.dirname(file) });
            times.native.push(Number(process.hrtime.bigint() - start) / 1e6);
            nativeOut = Buffer.concat([r.stdout, r.stderr]);
            await page.evaluate(() => {
                document.getElementById("status").textContent = "";
                const input = document.getElementById("choose");
                input.value = "";
                input.addEventListener("change", () => { window.benchStart = performance.now(); }, { capture: true, once: true });
            });
            await (await page.$("#choose")).uploadFile(file);
            await page.waitForFunction(() => / checked/.test(document.getElementById("status").textContent), { timeout: 60000, polling: 2 });
            const shown = await page.evaluate(() => ({ ms: performance.now() - window.benchStart,
                                                       text: document.getElementById("report").textContent }));
            times.page.push(shown.ms);
            pageOut = Buffer.from(shown.text, "utf8");
        }
    } finally {
        await close();
    }
    const a = median(times.native), b = median(times.page);
    console.log(`native ${a.toFixed(0)} ms, page ${b.toFixed(0)} ms, ratio ${(b / a).toFixed(2)}x ` +
                `(medians of ${rounds}; native ${times.native.map((t) => t.toFixed(0))}; page ${times.page.map((t) => t.toFixed(0))})`);
    if (!nativeOut || !pageOut || !nativeOut.equals(pageOut)) {
        console.log("FAIL: the page's report is not the native one");
        process.exitCode = 1;
    }
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
