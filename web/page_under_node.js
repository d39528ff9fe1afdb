// The page's own module and runner (build/web/page/zelvane.js and
// page.js), driven under Node.js as the page drives them: each setup file of
// tests/data/check, given by its name and bytes to a fresh instance, must
// give its stored report byte for byte and the status the report names; one
// instance after another must give the same report each time; and the
// demo's plot must be docs/demo.svg.
//   node --no-experimental-fetch page_under_node.js PAGE_DIR SOURCE_DIR
"use strict";
const fs = require("fs");
const path = require("path");

async function main() {
    // Each instance listens for the process's errors, as a page's would
    // for its window's; twenty of them are no leak.
    process.setMaxListeners(0);
    const [pageDir, sourceDir] = process.argv.slice(2);
    const createZelvane = require(path.resolve(pageDir, "zelvane.js"));
    const { runZelvane } = require(path.resolve(pageDir, "page.js"));
    const dir = path.join(sourceDir, "tests", "data", "check");
    let failures = 0, ran = 0;
    const names = fs.readdirSync(dir).filter((n) => n.endsWith(".ini")).sort();
    for (const name of names) {
        const expected = fs.readFileSync(path.join(dir, name.replace(/\.ini$/, ".expected")));
        const statuses = [...expected.toString("latin1").matchAll(/\(exit status (\d+)\)/g)];
        const want = statuses.length ? Number(statuses[statuses.length - 1][1]) : NaN;
        const r = await runZelvane(createZelvane, ["check", name], { [name]: fs.readFileSync(path.join(dir, name)) });
        const printed = Buffer.concat([Buffer.from(r.out), Buffer.from(r.err)]);
        if (!printed.equals(expected)) {
            console.log(`FAIL: check ${name} printed:\n${printed.toString()}`);
            failures++;
        }
        if (r.status !== want) {
            console.log(`FAIL: check ${name} exited ${r.status}, not ${want}`);
            failures++;
        }
        ran++;
    }
    // A fresh instance each time: the same file twice, the same report.
    const sample = { "Zelvane.ini": fs.readFileSync(path.join(sourceDir, "sample", "Zelvane.ini")) };
    const first = await runZelvane(createZelvane, ["check", "Zelvane.ini"], sample);
    const second = await runZelvane(createZelvane, ["check", "Zelvane.ini"], sample);
    if (!Buffer.from(first.out).equals(Buffer.from(second.out)) || first.status !== 0 || second.status !== 0) {
        console.log("FAIL: the sample checked twice gave two reports, or not status 0");
        failures++;
    }
    // The demo's plot, as plot --svg writes it: docs/demo.svg.
    const plotted = await runZelvane(createZelvane, ["plot", "--svg", "plot.svg"], {}, ["plot.svg"]);
    const demo = fs.readFileSync(path.join(sourceDir, "docs", "demo.svg"));
    if (plotted.status !== 0 || !plotted.made["plot.svg"] || !Buffer.from(plotted.made["plot.svg"]).equals(demo)) {
        console.log(`FAIL: the demo's plot (status ${plotted.status}) is not docs/demo.svg`);
        failures++;
    }
    if (!failures)
        console.log(`${ran} setup files checked by the page's module as stored, the sample twice alike, the demo plotted as docs/demo.svg`);
    process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
