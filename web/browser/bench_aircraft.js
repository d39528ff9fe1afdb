// The page's aircraft check against the native tool's, on the same folder,
// alternating, in one run (a benchmark, not a test): Debian's Chromium,
// headless, opens the page from the disk; each round chooses the folder
// through the page's input and times the page from the input's change to
// the report shown, then times `NATIVE check --aircraft FOLDER` from the
// folder's parent. Prints both medians, their ratio, the page's reports
// (which must be the native one, byte for byte), the module's heap and the
// browser's peak memory (the largest VmHWM of its processes).
//   node bench_aircraft.js PAGE_DIR NATIVE_PROGRAM FOLDER [ROUNDS]
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const [pageDir, native, folder] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const rounds = Number(process.argv[5] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Each process of the browser (the first and all below it) and its VmHWM.
function peakMemory(pid) {
    let peak = 0;
    const walk = (p) => {
        try {
            const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${p}/status`, "utf8"));
            if (m)
                peak = Math.max(peak, Number(m[1]) * 1024);
            for (const t of fs.readdirSync(`/proc/${p}/task`))
                for (const c of fs.readFileSync(`/proc/${p}/task/${t}/children`, "utf8").split(" ").filter(Boolean))
                    walk(c);
        } catch (e) {
            // Gone meanwhile.
        }
    };
    walk(pid);
    return peak;
}

async function main() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zelvane-chromium-"));
    const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
    if (process.getuid && process.getuid() === 0)
        args.push("--no-sandbox");
    const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args,
                                             ignoreDefaultArgs: true });
    const page = await browser.newPage();
    await page.goto("file://" + pageDir + "/index.html", { waitUntil: "load" });
    const nativeTimes = [], pageTimes = [];
    let nativeOut = null, pageOut = null, heap = 0;
    try {
        for (let round = 0; round < rounds; round++) {
            const start = process.hrtime.bigint();
            const r = spawnSync(native, ["check", "--aircraft", path.basename(folder)],
                                { cwd: path.dirname(folder), maxBuffer: 1 << 28 });
            nativeTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
            nativeOut = r.stdout;

            await page.evaluate(() => {
                window.benchStart = null;
                document.getElementById("aircraft-choose").addEventListener(
                    "change", () => { window.benchStart = performance.now(); }, { capture: true, once: true });
                document.getElementById("aircraft-status").textContent = "";
            });
            await (await page.$("#aircraft-choose")).uploadFile(folder);
            await page.waitForFunction(() => / checked/.test(document.getElementById("aircraft-status").textContent),
                                       { timeout: 600000, polling: 5 });
            const shown = await page.evaluate(() => ({ ms: performance.now() - window.benchStart,
                                                       text: document.getElementById("aircraft-report").textContent }));
            pageTimes.push(shown.ms);
            pageOut = Buffer.from(shown.text, "utf8");
        }
        heap = Number(await page.$eval("#aircraft-report", (e) => e.dataset.heap || 0));
    } finally {
        const peak = peakMemory(browser.process().pid);
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
        const a = median(nativeTimes), b = median(pageTimes);
        console.log(`native ${a.toFixed(0)} ms, page ${b.toFixed(0)} ms, ratio ${(b / a).toFixed(2)}x ` +
                    `(medians of ${rounds}; native ${nativeTimes.map((t) => t.toFixed(0))}; page ${pageTimes.map((t) => t.toFixed(0))})`);
        console.log(`browser's peak memory ${(peak / 1048576).toFixed(0)} MiB` + (heap ? `, the module's heap ${(heap / 1048576).toFixed(0)} MiB` : ""));
        if (!nativeOut || !pageOut || !nativeOut.equals(pageOut)) {
            console.log("FAIL: the page's report is not the native one");
            process.exit(1);
        }
    }
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
