// The page's side of zelvane-sim: each run a fresh instance of the module
// (zelvane.js), so the plug-in inside starts as after a fresh load; the
// files it is given written into its memory, what it prints kept as bytes.
"use strict";

// Runs zelvane-sim with `args` in a fresh module, the files ({name: bytes})
// in its current folder; gives {out, err, status, made}, out and err as
// bytes, made the files named in `wanted` that the run wrote ({name: bytes}).
async function runZelvane(createZelvane, args, files, wanted = []) {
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
    module.FS.mkdir("/work");
    module.FS.chdir("/work");
    for (const [name, bytes] of Object.entries(files))
        module.FS.writeFile("/work/" + name, bytes);
    try {
        const returned = module.callMain(args);
        if (typeof returned === "number")
            status = returned;
    } catch (e) {
        if (!(e && e.name === "ExitStatus"))
            throw e;
        status = e.status;
    }
    const made = {};
    for (const name of wanted) {
        try {
            made[name] = module.FS.readFile("/work/" + name);
        } catch (e) {
            // Not written: the run's report says why.
        }
    }
    return { out: Uint8Array.from(out), err: Uint8Array.from(err), status, made };
}

if (typeof module !== "undefined")
    module.exports = { runZelvane };

// The page itself, in a browser.
if (typeof document !== "undefined") {
    const text = (bytes) => new TextDecoder("utf-8").decode(bytes);
    const $ = (id) => document.getElementById(id);
    let fileName = "Zelvane.ini";
    let fileBytes = null;  // as chosen, until edited

    function showFile(content) {
        const lines = content.split("\n");
        if (lines.length > 1 && lines[lines.length - 1] === "")
            lines.pop();
        const list = $("file-lines");
        list.textContent = "";
        lines.forEach((line, i) => {
            const item = document.createElement("li");
            item.id = "line-" + (i + 1);
            item.textContent = line.replace(/\r$/, "");
            list.appendChild(item);
        });
    }

    // The report as printed, each "line N" in it a link to that line.
    function showReport(report) {
        const shown = $("report");
        shown.textContent = "";
        for (const piece of report.split(/(\bline \d+\b)/)) {
            const m = /^line (\d+)$/.exec(piece);
            if (!m) {
                shown.appendChild(document.createTextNode(piece));
                continue;
            }
            const link = document.createElement("a");
            link.href = "#line-" + m[1];
            link.textContent = piece;
            link.addEventListener("click", (event) => {
                event.preventDefault();
                const target = $("line-" + m[1]);
                if (!target)
                    return;
                for (const old of document.querySelectorAll("#file-lines .marked"))
                    old.classList.remove("marked");
                target.classList.add("marked");
                target.scrollIntoView({ block: "center" });
            });
            shown.appendChild(link);
        }
    }

    async function check() {
        const bytes = fileBytes !== null ? fileBytes : new TextEncoder().encode($("editor").value);
        $("status").textContent = "Checking " + fileName + "…";
        const r = await runZelvane(window.createZelvane, ["check", fileName], { [fileName]: bytes });
        const report = text(r.out) + text(r.err);
        showFile(text(bytes));
        showReport(report);
        $("report").dataset.status = String(r.status);
        $("status").textContent = fileName + " checked (exit status " + r.status + ")";
    }

    async function take(file) {
        fileName = file.name.replace(/[\/\\]/g, "_") || "Zelvane.ini";
        fileBytes = new Uint8Array(await file.arrayBuffer());
        $("editor").value = text(fileBytes);
        $("file-name").textContent = fileName;
        await check();
    }

    $("choose").addEventListener("change", (event) => {
        if (event.target.files.length)
            take(event.target.files[0]);
    });
    const drop = $("drop");
    drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", (event) => {
        event.preventDefault();
        drop.classList.remove("over");
        if (event.dataTransfer.files.length)
            take(event.dataTransfer.files[0]);
    });
    $("editor").addEventListener("input", () => { fileBytes = null; });
    $("check").addEventListener("click", check);

    // Plot: a script (or, with none chosen, the demo) drawn as plot draws
    // it, shown and offered for saving as the very bytes it wrote.
    async function plot() {
        const files = {}, args = ["plot"];
        const script = $("plot-script").files[0], setup = $("plot-setup").files[0];
        if (setup) {
            files["setup.ini"] = new Uint8Array(await setup.arrayBuffer());
            args.push("--setup", "setup.ini");
        }
        if (script) {
            files["script.zsim"] = new Uint8Array(await script.arrayBuffer());
            args.push("script.zsim");
        }
        args.push("--svg", "plot.svg");
        $("plot-status").textContent = "Plotting " + (script ? script.name : "the demo") + "…";
        const r = await runZelvane(window.createZelvane, args, files, ["plot.svg"]);
        const svg = r.made["plot.svg"];
        const shown = $("plot-shown"), save = $("plot-save");
        $("plot-report").textContent = text(r.err);
        if (r.status !== 0 || !svg) {
            shown.hidden = save.hidden = true;
            $("plot-status").textContent = "No plot (exit status " + r.status + ")";
            return;
        }
        let binary = "";
        for (const b of svg)
            binary += String.fromCharCode(b);
        const url = "data:image/svg+xml;base64," + btoa(binary);
        shown.src = save.href = url;
        save.download = (script ? script.name.replace(/\.zsim$/, "") : "demo") + ".svg";
        shown.hidden = save.hidden = false;
        $("plot-status").textContent = "Plotted " + (script ? script.name : "the demo") + " (exit status 0)";
    }
    $("plot").addEventListener("click", plot);
}
