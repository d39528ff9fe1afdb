// The page's "Check an aircraft": the aircraft's folder, chosen or dropped,
// checked as `zelvane-sim check --aircraft FOLDER` checks it. The files stay
// where they are: a worker runs the module with the folder's File objects
// as its file system (Emscripten's WORKERFS), and each read the check makes
// takes just those bytes from the disk (FileReaderSync on a slice), so a
// folder of thousands of objects is never held in memory, and the page
// stays live meanwhile to show how far the check has read.
"use strict";

// The worker's side. Its script is made from this function's text and the
// module's own (createZelvane), as a blob: a page opened from file:// may
// not start a worker from a file on the disk.
function aircraftWorker() {
    // The files the check reads (as its scan picks them): every .obj below
    // the folder and each .acf directly in it.
    const scanned = (name) => /\.obj$/i.test(name) || /^[^/]*\/[^/]*\.acf$/i.test(name);
    // One read of the disk costs far more than the bytes it brings (a
    // round trip to the browser for each), and an aircraft is thousands of
    // small objects: so a file the check opens is read together with those
    // it will open next, in the order it opens them (the .acf files, then
    // the objects by name), as one slice of a blob made of them, up to
    // kAhead bytes. Only that slice is held; a file larger than it is read
    // as the check asks, a slice at a time; where a slice cannot be read,
    // each of its files is read alone, so that the check says which failed.
    const kAhead = 1 << 24;
    const reader = new FileReaderSync();
    function readAhead(files) {
        const order = files.filter((f) => scanned(f.name) && f.file.size <= kAhead).sort((a, b) => {
            const acf = Number(/\.acf$/i.test(b.name)) - Number(/\.acf$/i.test(a.name));
            return acf || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
        });
        const at = new Map(order.map((f, i) => [f.name, i]));
        let held = new Map();
        return (name) => {
            if (held.has(name) || !at.has(name))
                return held.get(name);
            held = new Map();
            const parts = [];
            let size = 0;
            for (let i = at.get(name); i < order.length && size + order[i].file.size <= kAhead; i++) {
                parts.push(order[i]);
                size += order[i].file.size;
            }
            let bytes;
            try {
                bytes = new Uint8Array(reader.readAsArrayBuffer(new Blob(parts.map((f) => f.file))));
            } catch (e) {
                for (const f of parts)
                    at.delete(f.name);
                return undefined;
            }
            let from = 0;
            for (const f of parts) {
                held.set(f.name, bytes.subarray(from, from + f.file.size));
                from += f.file.size;
            }
            return held.get(name);
        };
    }
    async function check(id, folder, files) {
        const out = [], err = [];
        let status = 0;
        const module = await createZelvane({
            noInitialRun: true,
            preRun: [function (m) {
                m.FS.init(null, (b) => { if (b !== null) out.push(b); }, (b) => { if (b !== null) err.push(b); });
            }],
            print: () => {},
            printErr: () => {},
            onExit: (code) => { status = code; },
            quit: (code) => { status = code; },
        });
        const FS = module.FS, WORKERFS = FS.filesystems.WORKERFS;
        FS.mkdir("/work");
        FS.mount(WORKERFS, { blobs: files.map((f) => ({ name: f.name, data: f.file })) }, "/work");
        FS.chdir("/work");
        // Progress: each file the check opens of those it reads, told at
        // most every 50 ms.
        const total = files.filter((f) => scanned(f.name)).length, opened = new Set();
        let told = 0;
        WORKERFS.stream_ops.open = (stream) => {
            const name = FS.getPath(stream.node).replace(/^\/work\//, "");
            stream.name = name;
            if (!scanned(name) || opened.has(name))
                return;
            opened.add(name);
            const now = Date.now();
            if (now - told >= 50) {
                told = now;
                postMessage({ id, progress: opened.size, total });
            }
        };
        const ahead = readAhead(files), readSlice = WORKERFS.stream_ops.read;
        WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
            const bytes = ahead(stream.name);
            if (bytes === undefined)
                return readSlice(stream, buffer, offset, length, position);
            const n = Math.max(0, Math.min(length, bytes.length - position));
            buffer.set(bytes.subarray(position, position + n), offset);
            return n;
        };
        try {
            const returned = module.callMain(["check", "--aircraft", folder]);
            if (typeof returned === "number")
                status = returned;
        } catch (e) {
            if (!(e && e.name === "ExitStatus"))
                return { id, failed: String(e && e.message || e) };
            status = e.status;
        }
        return { id, done: true, out: Uint8Array.from(out), err: Uint8Array.from(err), status, total,
                 read: opened.size, memory: module.HEAP8.length };
    }
    self.onmessage = async (event) => postMessage(await check(event.data.id, event.data.folder, event.data.files));
}

// The worker, started once (its script is the size of the module, and
// the page starts it as it opens, so that a check need not wait for it),
// then given each check as a message; each answer and progress names the
// check it belongs to.
let checker = null;
const checks = new Map();
let checksMade = 0;
function startChecker() {
    if (checker)
        return checker;
    const source = "var _scriptDir, createZelvane = " + createZelvane.toString() + ";\n(" + aircraftWorker.toString() + ")();\n";
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    checker = new Worker(url);
    checker.onmessage = (event) => {
        const m = event.data, c = checks.get(m.id);
        if (!c)
            return;
        if (m.progress !== undefined) {
            c.progress(m.progress, m.total);
            return;
        }
        checks.delete(m.id);
        if (m.done) {
            c.progress(m.read, m.total);
            c.resolve(m);
        } else {
            c.reject(new Error(m.failed));
        }
    };
    // A worker that fails fails every check it holds; the next starts anew.
    checker.onerror = (event) => {
        checker.terminate();
        checker = null;
        for (const c of checks.values())
            c.reject(new Error(event.message || "the check stopped"));
        checks.clear();
    };
    return checker;
}

// Checks the aircraft `folder` (its name) whose files are `files`
// ([{name: "FOLDER/relative/path", file: File}]) in the worker, each check
// in a fresh module; `progress(read, total)` is told as the check reads.
// Gives {out, err, status, memory}, out and err as bytes, memory the
// module's heap in bytes.
function checkAircraft(folder, files, progress) {
    const worker = startChecker(), id = ++checksMade;
    return new Promise((resolve, reject) => {
        checks.set(id, { progress, resolve, reject });
        worker.postMessage({ id, folder, files });
    });
}

// The files of a dropped folder, its entry walked (readEntries gives a
// folder's entries in batches, until an empty one).
async function droppedFiles(entry) {
    const files = [];
    async function walk(e) {
        if (e.isFile) {
            const file = await new Promise((resolve, reject) => e.file(resolve, reject));
            files.push({ name: e.fullPath.replace(/^\/+/, ""), file });
            return;
        }
        const reader = e.createReader();
        for (;;) {
            const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
            if (!batch.length)
                break;
            for (const child of batch)
                await walk(child);
        }
    }
    await walk(entry);
    return files;
}

if (typeof document !== "undefined") {
    startChecker();
    const text = (bytes) => new TextDecoder("utf-8").decode(bytes);
    const $ = (id) => document.getElementById(id);

    async function check(files) {
        const bar = $("aircraft-progress"), status = $("aircraft-status");
        if (!files.length) {
            status.textContent = "That folder holds no files";
            return;
        }
        const folder = files[0].name.split("/")[0];
        status.textContent = "Checking " + folder + "…";
        $("aircraft-report").textContent = "";
        bar.value = 0;
        bar.hidden = false;
        try {
            const r = await checkAircraft(folder, files, (done, total) => {
                bar.max = Math.max(total, 1);
                bar.value = done;
                $("aircraft-read").textContent = done + " of " + total + " files read";
            });
            $("aircraft-report").textContent = text(r.out) + text(r.err);
            $("aircraft-report").dataset.status = String(r.status);
            $("aircraft-report").dataset.heap = String(r.memory);
            status.textContent = folder + " checked (exit status " + r.status + ")";
        } catch (e) {
            status.textContent = folder + " could not be checked: " + e.message;
        }
    }

    $("aircraft-choose").addEventListener("change", (event) => {
        const files = Array.from(event.target.files, (file) => ({ name: file.webkitRelativePath || file.name, file }));
        check(files);
    });
    const drop = $("aircraft-drop");
    drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", async (event) => {
        event.preventDefault();
        drop.classList.remove("over");
        const item = event.dataTransfer.items[0];
        const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
        if (!entry || !entry.isDirectory) {
            $("aircraft-status").textContent = "Drop the aircraft's folder itself (or choose it with the button)";
            return;
        }
        check(await droppedFiles(entry));
    });
}
