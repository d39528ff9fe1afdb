// zelvane-sim's scripts as the steps a pilot takes in Try it, and their
// transcripts as the lines those steps can be held to: the tests of the
// session (under Node.js, and in the page in Chromium) run a script's
// presses, holds, commands, runs and reloads one by one, and print what
// they did and read in the transcript's own form.
"use strict";

// The transcript's stamp: simulated time, as Script's "%9.3f  ".
function stamp(now) {
    return now.toFixed(3).padStart(9) + "  ";
}

// The script's lines up to its first stop (a second start would load the
// plug-in afresh, which a page does by starting a new session), as steps:
// {kind: "press", key, modifiers, seconds (null for a tap), text},
// {kind: "run", seconds, text}, {kind: "command", name, frames (null for a
// click), text}, {kind: "click", path}, {kind: "read", name}, {kind: "show"};
// lines that only list (bindings, log, menus, commands) are left out.
// Each step has `at`, the index of its line. Anything else is refused: its
// effect would not be followed.
function scriptSteps(script) {
    const steps = [];
    const lines = script.split("\n");
    for (let at = 0; at < lines.length; ++at) {
        const raw = lines[at];
        const line = raw.replace(/#.*/, "").replace(/\r$/, "").trim();
        if (!line)
            continue;
        const w = line.split(/[ \t]+/);
        const before = steps.length;
        switch (w[0]) {
        case "stop":
            return steps;
        case "bindings": case "log": case "menus": case "commands":
            break;
        case "run":
            steps.push({ kind: "run", seconds: Number(w[1]), text: w[1] });
            break;
        case "press": {
            const forAt = w.indexOf("for");
            const end = forAt < 0 ? w.length : forAt;
            steps.push({ kind: "press", key: w[1], modifiers: end > 2 ? w[2] : "",
                         seconds: forAt < 0 ? null : Number(w[forAt + 1]), text: forAt < 0 ? "" : w[forAt + 1] });
            break;
        }
        case "command":
            steps.push({ kind: "command", name: w[1], seconds: null, text: "" });
            break;
        case "hold":
            steps.push({ kind: "command", name: w[1], seconds: Number(w[2]), text: w[2] });
            break;
        case "click":
            steps.push({ kind: "click", path: line.replace(/^click\s+/, "") });
            break;
        case "read":
            steps.push({ kind: "read", name: w[1] });
            break;
        case "show":
            steps.push({ kind: "show" });
            break;
        default:
            throw new Error("a script step Try it has no way to take: " + line);
        }
        if (steps.length > before)
            steps[before].at = at;
    }
    return steps;
}

// The script's lines up to its first stop, or up to and with line `through`.
function scriptPrefix(script, through = Infinity) {
    const lines = script.split("\n");
    const stop = lines.findIndex((l) => /^stop\b/.test(l.trim()));
    const end = Math.min(stop < 0 ? lines.length : stop, through + 1);
    return lines.slice(0, end).join("\n");
}

// The plot of a script, as the page's module draws it with
// `zelvane-sim plot --svg`, and the session's own of the same steps are
// the same bytes but for the title: "Zelvane: script.zsim" for a script
// of that name, "Zelvane: the session tried in the page" for the session.
// Null when they are the same so; else what differs.
const SESSION_TITLE = "Zelvane: the session tried in the page";
function svgDifference(scriptSvg, sessionSvg, scriptName = "script.zsim") {
    const titled = (t) => ' y="20" font-size="15">' + t + "</text>\n";
    const want = Buffer.from(scriptSvg).toString("latin1"), got = Buffer.from(sessionSvg).toString("latin1");
    const title = titled("Zelvane: " + scriptName);
    if (want.split(title).length !== 2)
        return "the script's plot has no title " + JSON.stringify(title);
    const expected = want.replace(title, titled(SESSION_TITLE));
    if (expected === got)
        return null;
    const a = expected.split("\n"), b = got.split("\n");
    let i = 0;
    while (i < a.length && a[i] === b[i])
        i++;
    return `${b.length} lines, not ${a.length}; line ${i + 1}:\n  want: ${a[i]}\n  got:  ${b[i]}`;
}

// The transcript's lines the steps print, up to its first stop: what each
// press, run, command, hold, click, read and show printed, with the values
// a show lists.
function stepLines(transcript) {
    const out = [];
    let inShow = false;
    for (const line of transcript.split("\n")) {
        const m = /^ *[0-9]+\.[0-9]{3}  (\S+)/.exec(line);
        if (m) {
            if (m[1] === "stop")
                break;
            inShow = m[1] === "show";
            if (["press", "run", "command", "hold", "click", "read", "show"].includes(m[1]))
                out.push(line);
        } else if (inShow && line.startsWith("           ")) {
            out.push(line);
        }
    }
    return out;
}

// A transcript's lines for one step, from what it did: `did` is what the
// step returned (a stroke's text, a command's handlers), `values` the
// parts' values after it.
function printStep(step, now, did, parts, values) {
    const at = stamp(now);
    switch (step.kind) {
    case "run":
        return [at + "run " + step.text];
    case "press": {
        const arrow = did.indexOf(" -> ");
        return [at + "press " + did.slice(0, arrow) + (step.seconds === null ? "" : " for " + step.text) + did.slice(arrow)];
    }
    case "command":
        return [at + (step.seconds === null ? "command " : "hold ") + step.name + (step.seconds === null ? "" : " " + step.text) +
                " -> " + did + (did === 1 ? " handler" : " handlers")];
    case "click":
        return [at + "click " + step.path];
    case "read":
        return [at + "read " + step.name + " = " + values[parts.findIndex((p) => p.dataref === step.name)]];
    case "show":
        return [at + "show", ...parts.map((p, i) => "           " + p.dataref + " = " + values[i])];
    }
    return [];
}

module.exports = { scriptSteps, scriptPrefix, svgDifference, stepLines, printStep, stamp };
