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
    const read = (name) => /\.obj$/i.test(name) || /^[^/]*\/[^/]*\.acf$/i.test(name);
    self.onmessage = async (event) => {
        const { folder, files } = event.data;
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
        const total = files.filter((f) => read(f.name)).length, opened = new Set();
        let told = 0;
        WORKERFS.stream_ops.open = (stream) => {
            const name = FS.getPath(stream.node).replace(/^\/work\//, "");
            if (!read(name) || opened.has(name))
                return;
            opened.add(name);
            const now = Date.now();
            if (now - told >= 50) {
                told = now;
                postMessage({ progress: opened.size, total });
            }
        };
        try {
            const returned = module.callMain(["check", "--aircraft", folder]);
            if (typeof returned === "number")
                status = returned;
        } catch (e) {
            if (!(e && e.name === "ExitStatus")) {
                postMessage({ failed: String(e && e.message || e) });
                return;
            }
            status = e.status;
        }
        postMessage({ done: true, out: Uint8Array.from(out), err: Uint8Array.from(err), status, total,
                      read: opened.size, memory: module.HEAP8.length });
    };
}

// Checks the aircraft `folder` (its name) whose files are `files`
// ([{name: "FOLDER/relative/path", file: File}]) in a worker of its own;
// `progress(read, total)` is told as the check reads. Gives {out, err,
// status, memory}, out and err as bytes, memory the module's heap in bytes.
function checkAircraft(folder, files, progress) {
    const source = "var _scriptDir, createZelvane = " + createZelvane.toString() + ";\n(" + aircraftWorker.toString() + ")();\n";
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    const worker = new Worker(url);
    return new Promise((resolve, reject) => {
        const end = () => { worker.terminate(); URL.revokeObjectURL(url); };
        worker.onmessage = (event) => {
            const m = event.data;
            if (m.progress !== undefined) {
                progress(m.progress, m.total);
            } else if (m.done) {
                progress(m.read, m.total);
                end();
                resolve(m);
            } else {
                end();
                reject(new Error(m.failed));
            }
        };
        worker.onerror = (event) => { end(); reject(new Error(event.message)); };
        worker.postMessage({ folder, files });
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
