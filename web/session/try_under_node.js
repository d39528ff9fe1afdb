// Try it's session (build/web/page/zelvane.js through try.js), driven under
// Node.js step by step as the page drives it: a key down, frames, the key
// up; a command's begin, frames, its end; the reload through the menu item.
// For scripts of tests/data/scripts, up to their first stop, each step's
// line and every value read must be the line zelvane-sim printed in the
// stored transcript (which the native suite holds to the native tool's),
// and at 30 and 120 frames a second what the page's own module prints
// running the same script. The session's plot, taken halfway and at the
// end, must be the bytes the page's module draws with zelvane-sim plot
// --svg for the script up to that step, but for the title. Each session is
// a fresh module instance.
//   node --no-experimental-fetch try_under_node.js PAGE_DIR SOURCE_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const { scriptSteps, scriptPrefix, svgDifference, stepLines, printStep } = require("./scripts.js");

// Presses, holds, commands and a reload from the menu; `exact` the scripts
// run with --exact-frames.
const SCRIPTS = ["held", "keys", "commands", "menus", "exact-frames"];
const MODIFIERS = { SHIFT: 1, ALT: 2, CONTROL: 4 };

// The steps taken in a session; the lines they print. `after(i)` is
// called once step i is taken.
function take(session, steps, setup, after = () => {}) {
    const lines = [];
    for (const [i, step] of steps.entries()) {
        let did = null;
        if (step.kind === "run") {
            session.runSeconds(step.seconds);
        } else if (step.kind === "press") {
            const key = session.keyCode(step.key);
            const modifiers = step.modifiers.split("+").filter(Boolean).reduce((f, m) => f | MODIFIERS[m.toUpperCase()], 0);
            if (key < 0 || !session.keyDown(key, modifiers))
                throw new Error("the key " + step.key + " did not go down");
            if (step.seconds !== null)
                session.runSeconds(step.seconds);
            did = session.keyUp(key);
        } else if (step.kind === "command") {
            did = session.commandDown(step.name);
            if (step.seconds !== null)
                session.runFrames(Math.max(Math.round(step.seconds * session.fps()), 1));
            if (session.commandUp(step.name) < 0)
                throw new Error("the command " + step.name + " was not held");
        } else if (step.kind === "click") {
            const why = session.reload(setup);
            if (why)
                throw new Error("reload: " + why);
        }
        lines.push(...printStep(step, session.now(), did, session.parts, session.values()));
        after(i);
    }
    return lines;
}

function differences(want, got) {
    const out = [];
    for (let i = 0; i < Math.max(want.length, got.length); ++i)
        if (want[i] !== got[i])
            out.push(`  want: ${want[i]}\n  got:  ${got[i]}`);
    return out.join("\n");
}

async function main() {
    process.setMaxListeners(0);
    const [pageDir, sourceDir] = process.argv.slice(2);
    const createZelvane = require(path.resolve(pageDir, "zelvane.js"));
    const { TrySession } = require(path.resolve(pageDir, "try.js"));
    const { runZelvane } = require(path.resolve(pageDir, "page.js"));
    const dir = path.join(sourceDir, "tests", "data", "scripts");
    let failures = 0, ran = 0;
    const fail = (message) => { console.log("FAIL: " + message); failures++; };
    for (const name of SCRIPTS) {
        const script = fs.readFileSync(path.join(dir, name + ".zsim"), "utf8");
        const setup = fs.readFileSync(path.join(dir, name + ".ini"));
        const args = fs.existsSync(path.join(dir, name + ".args")) ? fs.readFileSync(path.join(dir, name + ".args"), "utf8").trim().split(/\s+/) : [];
        const exact = args.includes("--exact-frames");
        const steps = scriptSteps(script);
        const stored = stepLines(fs.readFileSync(path.join(dir, name + ".expected"), "utf8"));
        // Halfway: the session so far, as the script up to that step plots.
        const half = Math.floor(steps.length / 2);
        for (const fps of [60, 30, 120]) {
            const plotted = {};
            for (const [when, through] of [["halfway", steps[half].at], ["at the end", Infinity]]) {
                const r = await runZelvane(createZelvane, ["plot", ...args, "--fps", String(fps), "--setup", "Zelvane.ini", "script.zsim", "--svg", "plot.svg"],
                                           { "Zelvane.ini": setup, "script.zsim": Buffer.from(scriptPrefix(script, through)) }, ["plot.svg"]);
                if (r.status !== 0 || !r.made["plot.svg"])
                    fail(`${name} at ${fps} fps: zelvane-sim plot ${when} exited ${r.status}: ${Buffer.from(r.err)}`);
                plotted[when] = r.made["plot.svg"];
            }
            let want = stored;
            if (fps !== 60) {
                // The same script up to its stop, as the page's module runs
                // it as zelvane-sim.
                const lines = script.split("\n");
                const stop = lines.findIndex((l) => /^stop\b/.test(l.trim()));
                const prefix = (stop < 0 ? lines : lines.slice(0, stop)).join("\n");
                const r = await runZelvane(createZelvane, [...args, "--fps", String(fps), "--setup", "Zelvane.ini", "script.zsim"],
                                           { "Zelvane.ini": setup, "script.zsim": Buffer.from(prefix) });
                if (r.status !== 0) {
                    fail(`${name} at ${fps} fps: zelvane-sim exited ${r.status}: ${Buffer.from(r.err)}`);
                    continue;
                }
                want = stepLines(Buffer.from(r.out).toString());
            }
            const session = await TrySession.open(createZelvane, { setup, fps, exactFrames: exact });
            if (session.status !== 0) {
                fail(`${name} at ${fps} fps: the session did not start (${session.status}): ${session.error}`);
                continue;
            }
            let got;
            const drawn = {};
            try {
                got = take(session, steps, setup, (i) => { if (i === half) drawn.halfway = session.svg(); });
            } catch (e) {
                fail(`${name} at ${fps} fps: ${e.message}`);
                continue;
            }
            drawn["at the end"] = session.svg();
            const faults = session.close();
            if (faults)
                fail(`${name} at ${fps} fps: the plug-in left: ${faults}`);
            drawn["after the close"] = session.svg();
            plotted["after the close"] = plotted["at the end"];
            for (const when of Object.keys(plotted)) {
                const why = plotted[when] ? svgDifference(plotted[when], drawn[when]) : "no plot to compare";
                if (why)
                    fail(`${name} at ${fps} fps: the session's plot ${when} is not zelvane-sim plot's: ${why}`);
            }
            if (want.length === 0 || JSON.stringify(got) !== JSON.stringify(want))
                fail(`${name} at ${fps} fps: the session's lines are not zelvane-sim's:\n${differences(want, got)}`);
            ran++;
        }
    }

    // A key down in real time: its repeats come as frames run, at the
    // host's delay and rate, and its up says so; a second down of a key
    // down already is no new stroke.
    const session = await TrySession.open(createZelvane, { setup: fs.readFileSync(path.join(dir, "held.ini")) });
    const f5 = session.keyCode("F5");
    if (!session.keyDown(f5) || session.keyDown(f5))
        fail("F5 went down twice, or not once");
    session.runFrames(60);
    const stroke = session.keyUp(f5);
    if (!/^F5 -> down: "00"; [1-9][0-9]* repeats: nothing; up: nothing$/.test(stroke))
        fail("F5 held for 60 frames: " + stroke);
    if (session.keyUp(f5) !== "")
        fail("F5 came up twice");
    if (session.m._zlv_try_open(60, 0) !== 4 || session.value(0) <= 0)
        fail("a second session in one module instance was not refused, or ended the first");
    if (session.commandDown("tamrock/doors/no_such") !== -1 || session.commandUp("tamrock/doors/tailstairs_open") !== -1)
        fail("a command the plug-in lacks, or one not held, was taken");
    // A fresh instance each session: the plug-in starts zeroed, whatever
    // the last one left moving.
    const next = await TrySession.open(createZelvane, { setup: fs.readFileSync(path.join(dir, "held.ini")) });
    if (!(session.value(0) > 0) || next.value(0) !== 0 || next.frame() !== 0)
        fail(`the second session did not start afresh: stairs ${session.value(0)} then ${next.value(0)}`);
    next.runFrames(600);
    // Every frame sampled, for the traces: its time and the nine values.
    const samples = next.samples();
    if (samples.length !== 601 || samples[600].values.length !== 9 || !(samples[600].t > samples[599].t))
        fail(`${samples.length} samples for 600 frames`);

    // The plot of the session so far, a command held and a key down: the
    // command drawn as held from its begin until now, the key not until it
    // comes up; no plot before a start.
    const began = next.now();
    next.commandDown("tamrock/doors/tailstairs_open");
    next.keyDown(f5);
    next.runFrames(30);
    const marks = (svg) => {
        const text = Buffer.from(svg).toString();
        const c = /<g class="command" data-time="([^"]+)" data-command="tamrock\/doors\/tailstairs_open" data-held="([^"]+)"/.exec(text);
        return { presses: text.split('<g class="press"').length - 1, from: c && Number(c[1]), to: c && Number(c[1]) + Number(c[2]) };
    };
    const during = marks(next.svg());
    if (!(Math.abs(during.from - began) < 1e-6 && Math.abs(during.to - next.now()) < 1e-6 && during.presses === 0))
        fail(`the plot with a command held and a key down: ${JSON.stringify(during)}, the command begun at ${began}, now ${next.now()}`);
    next.runFrames(30);
    next.keyUp(f5);
    const ended = next.now();
    next.commandUp("tamrock/doors/tailstairs_open");
    const done = marks(next.svg());
    if (!(Math.abs(done.from - began) < 1e-6 && Math.abs(done.to - ended) < 1e-6 && done.presses === 1))
        fail(`the plot once the command and the key are up: ${JSON.stringify(done)}, the command from ${began} to ${ended}`);
    const unopened = await createZelvane({ noInitialRun: true, print: () => {}, printErr: () => {} });
    if (unopened.HEAPU8[unopened._zlv_try_svg()] !== 0 || unopened._zlv_try_text_size() !== 0)
        fail("a plot before the session started");

    // The page's clock: frames as wall time passes, none while the
    // simulated clock is ahead, and a hidden tab's absence not run.
    const { framesDue, wallStep, simulatorKeyName } = require(path.resolve(pageDir, "try.js"));
    const clocks = [
        [framesDue(1000, 60, 0, Infinity), 60], [framesDue(1000, 120, 100, Infinity), 20],
        [framesDue(500, 30, 20, Infinity), 0], [framesDue(16, 60, 0, Infinity), 0],
        [wallStep(null, 5000, 250), 0], [wallStep(1000, 1016, 250), 16], [wallStep(1000, 61000, 250), 250],
        [wallStep(1000, 990, 250), 0],
    ];
    clocks.forEach(([got, want], i) => { if (got !== want) fail(`clock case ${i}: ${got}, not ${want}`); });
    // Keys by their place on the keyboard, as the simulator names them.
    const names = [["KeyQ", "Q"], ["Digit7", "7"], ["F12", "F12"], ["Numpad4", "NUMPAD4"], ["NumpadEnter", "NUMPAD_ENT"],
                   ["Enter", "RETURN"], ["Equal", "EQUAL"], ["BracketLeft", "LBRACE"], ["ShiftLeft", undefined]];
    for (const [code, name] of names)
        if (simulatorKeyName(code) !== name || (name && next.keyCode(name) < 0))
            fail(`${code} is ${simulatorKeyName(code)}, not ${name}, or the plug-in's list lacks it`);
    session.close();
    next.close();

    if (!failures)
        console.log(`${ran} sessions step by step, each line and value as zelvane-sim printed it and plotted halfway and at the end as zelvane-sim plot draws it (${SCRIPTS.join(", ")} at 60, 30 and 120 fps); a plot with a command held; repeats, refusals, fresh instances, samples, the clock, key names`);
    process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
