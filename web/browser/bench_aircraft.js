// The page's aircraft check against the native tool's, on the same folder,
// alternating, in one run (a benchmark, not a test): Debian's Chromium,
// headless, opens the page from a local server; each round times `NATIVE
// check --aircraft FOLDER` from the folder's parent, then the page given
// the folder through its folder input (from the input's change to the
// report shown), then the page given the folder's directory handle, as its
// folder picker gives one (from the click on "Choose the aircraft folder"
// to the report; the folder copied once into the browser's private file
// system, which is where a handle can come from without the system's
// picker), then the floor: a worker of the bench's own that only reads
// every file of that handle by the page's route (listed, asked for many at
// once, read in 16 MiB slices of 16 blobs read at once), and checks
// nothing, and only lists them (their sizes known, none read). Prints the
// medians, their ratios to the native one, the page's reports (which must
// be the native one, byte for byte, by both routes), the module's heap and
// the peak memory of each one's browser (a browser each) while it ran (the
// largest VmHWM of its processes, each peak reset before).
//   node bench_aircraft.js PAGE_DIR NATIVE_PROGRAM FOLDER [ROUNDS]
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { openBrowser, serve } = require("./launch");
const { copyIn } = require("./private_files");

const [pageDir, native, folder] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const rounds = Number(process.argv[5] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Each process of the browser (the first and all below it).
function processes(pid) {
    const all = [];
    const walk = (p) => {
        all.push(p);
        try {
            for (const t of fs.readdirSync(`/proc/${p}/task`))
                for (const c of fs.readFileSync(`/proc/${p}/task/${t}/children`, "utf8").split(" ").filter(Boolean))
                    walk(c);
        } catch (e) {
            // Gone meanwhile.
        }
    };
    walk(pid);
    return all;
}
// The largest VmHWM of the browser's processes, the peak of each counted
// from the last resetPeaks (Linux's clear_refs 5).
function peakMemory(pid) {
    let peak = 0;
    for (const p of processes(pid)) {
        try {
            const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${p}/status`, "utf8"));
            if (m)
                peak = Math.max(peak, Number(m[1]) * 1024);
        } catch (e) {
            // Gone meanwhile.
        }
    }
    return peak;
}
function resetPeaks(pid) {
    for (const p of processes(pid)) {
        try {
            fs.writeFileSync(`/proc/${p}/clear_refs`, "5");
        } catch (e) {
            // Gone meanwhile, or not ours to reset: its peak stays counted from its start.
        }
    }
}

// The floor's worker: every file below the handle it is given listed, at
// most 512 asked for at once, and (if told to read) read, 16 MiB held, in
// 16 blobs read at once; answers the bytes read.
function floorWorker() {
    self.onmessage = async (event) => {
        const { handle, read } = event.data;
        const files = [], waiting = [];
        let asked = 0;
        const ask = async (handle) => {
            while (asked >= 512)
                await new Promise((resolve) => waiting.push(resolve));
            asked++;
            files.push(await handle.getFile());
            asked--;
            if (waiting.length)
                waiting.shift()();
        };
        const walk = async (dir) => {
            const pending = [];
            for await (const entry of dir.values())
                pending.push(entry.kind === "file" ? ask(entry) : walk(entry));
            await Promise.all(pending);
        };
        await walk(handle);
        let bytes = 0;
        for (let i = 0; read && i < files.length;) {
            const slice = [];
            for (let size = 0; i < files.length && (!slice.length || size + files[i].size <= 1 << 24); i++) {
                slice.push(files[i]);
                size += files[i].size;
            }
            const per = Math.ceil(slice.length / 16), parts = [];
            for (let j = 0; j < slice.length; j += per)
                parts.push(new Blob(slice.slice(j, j + per)).arrayBuffer());
            for (const b of await Promise.all(parts))
                bytes += b.byteLength;
        }
        postMessage(bytes);
    };
}

// A browser of its own for each way of reading (so that each one's peak
// memory is its own): Chromium, headless, with the page from `server`.
async function open(server) {
    const { browser, close } = await openBrowser(puppeteer, { chromium: true });
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, { waitUntil: "load" });
    return { browser, close, page, pid: browser.process().pid };
}

async function main() {
    const server = await serve(pageDir);
    const name = path.basename(folder);
    const opened = [];
    const times = { native: [], input: [], handle: [], read: [], list: [] };
    const peaks = { input: 0, handle: 0 };
    const outs = { native: null, input: null, handle: null };
    let heap = 0, floorBytes = 0;
    // Times the page from `act` (which chooses the folder; for the input,
    // from the change it fires, the system's picker being no part of it) to
    // the report shown, and its browser's peak memory meanwhile.
    const timed = async (route, b, act) => {
        await b.page.evaluate((route) => {
            document.getElementById("aircraft-status").textContent = "";
            window.benchStart = performance.now();
            if (route === "input")
                document.getElementById("aircraft-choose").addEventListener(
                    "change", () => { window.benchStart = performance.now(); }, { capture: true, once: true });
        }, route);
        resetPeaks(b.pid);
        await act();
        await b.page.waitForFunction(() => / checked/.test(document.getElementById("aircraft-status").textContent),
                                     { timeout: 600000, polling: 5 });
        const shown = await b.page.evaluate(() => ({ ms: performance.now() - window.benchStart,
                                                     text: document.getElementById("aircraft-report").textContent,
                                                     heap: Number(document.getElementById("aircraft-report").dataset.heap) }));
        peaks[route] = Math.max(peaks[route], peakMemory(b.pid));
        times[route].push(shown.ms);
        outs[route] = Buffer.from(shown.text, "utf8");
        heap = Math.max(heap, shown.heap);
    };
    const floor = async (b, read) => {
        const r = await b.page.evaluate(async (name, read) => {
            const handle = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
            const start = performance.now();
            const bytes = await new Promise((resolve) => {
                window.floor.onmessage = (event) => resolve(event.data);
                window.floor.postMessage({ handle, read });
            });
            return { ms: performance.now() - start, bytes };
        }, name, read);
        if (read)
            floorBytes = r.bytes;
        times[read ? "read" : "list"].push(r.ms);
    };
    try {
        const byInput = await open(server), byHandle = await open(server), byFloor = await open(server);
        opened.push(byInput, byHandle, byFloor);
        for (const b of [byHandle, byFloor]) {
            await copyIn(b.page, folder);
            await b.page.evaluate((name, source) => {
                window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle(name);
                window.floor = new Worker(URL.createObjectURL(new Blob(["(" + source + ")()"], { type: "text/javascript" })));
            }, name, floorWorker.toString());
        }
        for (let round = 0; round < rounds; round++) {
            const start = process.hrtime.bigint();
            const r = spawnSync(native, ["check", "--aircraft", name], { cwd: path.dirname(folder), maxBuffer: 1 << 28 });
            times.native.push(Number(process.hrtime.bigint() - start) / 1e6);
            outs.native = r.stdout;
            await timed("input", byInput, async () => (await byInput.page.$("#aircraft-choose")).uploadFile(folder));
            await timed("handle", byHandle, () => byHandle.page.click("#aircraft-pick"));
            await floor(byFloor, true);
            await floor(byFloor, false);
        }
    } finally {
        for (const b of opened)
            await b.close();
        server.close();
    }
    const a = median(times.native);
    const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;
    const line = (route, what) => {
        const b = median(times[route]);
        console.log(`${what} ${b.toFixed(0)} ms, ratio ${(b / a).toFixed(2)}x (${times[route].map((t) => t.toFixed(0))})` +
                    (peaks[route] ? `, peak memory ${mib(peaks[route])}` : ""));
    };
    console.log(`native ${a.toFixed(0)} ms (medians of ${rounds}; native ${times.native.map((t) => t.toFixed(0))})`);
    line("input", "page, the folder input:");
    line("handle", "page, the folder's handle:");
    line("read", `only reading the files by the handle (${(floorBytes / 1048576).toFixed(1)} MiB):`);
    line("list", "only listing them (and their sizes):");
    console.log("peak memory: the largest VmHWM of that browser's processes while it ran" + (heap ? `; the module's heap ${mib(heap)}` : ""));
    for (const route of ["input", "handle"])
        if (!outs.native || !outs[route] || !outs.native.equals(outs[route])) {
            console.log(`FAIL: the page's report by its ${route} is not the native one`);
            process.exitCode = 1;
        }
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
