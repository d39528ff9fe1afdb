// The page's "Check an aircraft": the aircraft's folder, chosen or dropped,
// checked as `zelvane-sim check --aircraft FOLDER` checks it. The files stay
// where they are: a worker runs the module with the folder's File objects
// as its file system (Emscripten's WORKERFS), and each read the check makes
// takes just those bytes from the disk (FileReaderSync on a slice), so a
// folder of thousands of objects is never held in memory, and the page
// stays live meanwhile to show how far the check has read. Where the
// browser can give the folder itself (a directory handle, from its folder
// picker or a drop), the worker walks it with many files asked for at once,
// each of which comes with its size known; otherwise the folder input's
// files are used.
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
    // The first slice is read before the check starts, while the module
    // is made, as kParts blobs read at once (the browser reads them side by
    // side, in half the time of one).
    const kAhead = 1 << 24, kParts = 16;
    const reader = new FileReaderSync();
    function readAhead(files) {
        const order = files.filter((f) => scanned(f.name) && f.file.size <= kAhead).sort((a, b) => {
            const acf = Number(/\.acf$/i.test(b.name)) - Number(/\.acf$/i.test(a.name));
            return acf || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
        });
        const at = new Map(order.map((f, i) => [f.name, i]));
        let held = new Map();
        // The files of the slice that starts at order[first].
        const sliceAt = (first) => {
            const parts = [];
            let size = 0;
            for (let i = first; i < order.length && size + order[i].file.size <= kAhead; i++) {
                parts.push(order[i]);
                size += order[i].file.size;
            }
            return parts;
        };
        const keep = (parts, bytes) => {
            let from = 0;
            for (const f of parts) {
                held.set(f.name, bytes.subarray(from, from + f.file.size));
                from += f.file.size;
            }
        };
        const read = (name) => {
            if (held.has(name) || !at.has(name))
                return held.get(name);
            held = new Map();
            const parts = sliceAt(at.get(name));
            try {
                keep(parts, new Uint8Array(reader.readAsArrayBuffer(new Blob(parts.map((f) => f.file)))));
            } catch (e) {
                for (const f of parts)
                    at.delete(f.name);
                return undefined;
            }
            return held.get(name);
        };
        // The first slice, in kParts groups of files read at once; where
        // one cannot be read, none is held, and the check reads as above.
        const first = async () => {
            const parts = sliceAt(0), per = Math.max(1, Math.ceil(parts.length / kParts)), groups = [];
            for (let i = 0; i < parts.length; i += per)
                groups.push(parts.slice(i, i + per));
            try {
                const bytes = await Promise.all(groups.map((g) => new Blob(g.map((f) => f.file)).arrayBuffer()));
                groups.forEach((g, i) => keep(g, new Uint8Array(bytes[i])));
            } catch (e) {
                held = new Map();
            }
        };
        return { read, first };
    }
    // The files below a directory handle, named FOLDER/relative/path as a
    // folder input names them: every folder's entries listed, and every
    // file asked for as soon as it is listed, at most kAsked at once (each
    // answer a File whose size is known).
    const kAsked = 512;
    async function filesOf(folder) {
        const files = [], waiting = [];
        let asked = 0;
        const ask = async (handle, name) => {
            while (asked >= kAsked)
                await new Promise((resolve) => waiting.push(resolve));
            asked++;
            try {
                files.push({ name, file: await handle.getFile() });
            } finally {
                asked--;
                if (waiting.length)
                    waiting.shift()();
            }
        };
        const walk = async (dir, name) => {
            const pending = [];
            for await (const entry of dir.values())
                pending.push(entry.kind === "file" ? ask(entry, name + "/" + entry.name) : walk(entry, name + "/" + entry.name));
            await Promise.all(pending);
        };
        await walk(folder, folder.name);
        return files;
    }
    async function check(id, folder, files) {
        const out = [], err = [];
        let status = 0;
        const made = createZelvane({
            noInitialRun: true,
            preRun: [function (m) {
                m.FS.init(null, (b) => { if (b !== null) out.push(b); }, (b) => { if (b !== null) err.push(b); });
            }],
            print: () => {},
            printErr: () => {},
            onExit: (code) => { status = code; },
            quit: (code) => { status = code; },
        });
        // The folder's files (from its handle, while the module is made),
        // then its first slice read, still while the module is made.
        let module, ahead;
        try {
            if (!Array.isArray(files))
                files = await filesOf(files);
            if (!files.length) {
                await made.catch(() => {});
                return { id, empty: true };
            }
            ahead = readAhead(files);
            [module] = await Promise.all([made, ahead.first()]);
        } catch (e) {
            await made.catch(() => {});
            return { id, failed: String(e && e.message || e) };
        }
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
        const readSlice = WORKERFS.stream_ops.read;
        WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
            const bytes = ahead.read(stream.name);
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
        if (m.empty) {
            c.resolve(m);
        } else if (m.done) {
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
// ([{name: "FOLDER/relative/path", file: File}], or the folder's directory
// handle, walked in the worker) in the worker, each check in a fresh
// module; `progress(read, total)` is told as the check reads. Gives {out,
// err, status, memory}, out and err as bytes, memory the module's heap in
// bytes, or {empty: true} for a folder with no files.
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

    // `files` as checkAircraft takes them: the input's, or a folder's
    // handle.
    async function check(files) {
        const bar = $("aircraft-progress"), status = $("aircraft-status");
        if (Array.isArray(files) && !files.length) {
            status.textContent = "That folder holds no files";
            return;
        }
        const folder = Array.isArray(files) ? files[0].name.split("/")[0] : files.name;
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
            if (r.empty) {
                bar.hidden = true;
                status.textContent = "That folder holds no files";
                return;
            }
            $("aircraft-report").textContent = text(r.out) + text(r.err);
            $("aircraft-report").dataset.status = String(r.status);
            $("aircraft-report").dataset.heap = String(r.memory);
            status.textContent = folder + " checked (exit status " + r.status + ")";
        } catch (e) {
            status.textContent = folder + " could not be checked: " + e.message;
            // A folder the browser gave but will not let be read: its
            // files may still be chosen through the input.
            if (!Array.isArray(files)) {
                status.textContent += "; choose the folder below";
                $("aircraft-input").hidden = false;
            }
        }
    }

    $("aircraft-choose").addEventListener("change", (event) => {
        const files = Array.from(event.target.files, (file) => ({ name: file.webkitRelativePath || file.name, file }));
        check(files);
    });
    // The browser's folder picker, where it has one (it gives the folder
    // itself); the folder input stays for the others, and for a picker
    // that fails for another reason than a choice not made.
    const pick = $("aircraft-pick");
    if (typeof showDirectoryPicker === "function") {
        pick.hidden = false;
        $("aircraft-input").hidden = true;
    }
    pick.addEventListener("click", async () => {
        let folder;
        try {
            folder = await showDirectoryPicker({ id: "aircraft" });
        } catch (e) {
            if (e.name !== "AbortError") {
                $("aircraft-status").textContent = "The folder picker failed (" + e.message + "): choose the folder below";
                $("aircraft-input").hidden = false;
            }
            return;
        }
        check(folder);
    });
    const drop = $("aircraft-drop");
    drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", async (event) => {
        event.preventDefault();
        drop.classList.remove("over");
        const item = event.dataTransfer.items[0];
        const unfit = () => { $("aircraft-status").textContent = "Drop the aircraft's folder itself (or choose it with the button)"; };
        // The folder's handle where the browser gives one (asked for at
        // once: the drop's items last only as long as its event), else its
        // entry, walked here.
        // Either can fail when the browser gives a folder it will not
        // let be read: the page says so, and offers the input.
        try {
            if (item && item.getAsFileSystemHandle) {
                const handle = await item.getAsFileSystemHandle();
                if (!handle || handle.kind !== "directory")
                    return unfit();
                check(handle);
                return;
            }
            const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
            if (!entry || !entry.isDirectory)
                return unfit();
            check(await droppedFiles(entry));
        } catch (e) {
            $("aircraft-status").textContent = "The dropped folder could not be read (" + e.message + "): choose it below";
            $("aircraft-input").hidden = false;
        }
    });
}
