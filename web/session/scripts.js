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
// Anything else is refused: its effect would not be followed.
function scriptSteps(script) {
    const steps = [];
    for (const raw of script.split("\n")) {
        const line = raw.replace(/#.*/, "").replace(/\r$/, "").trim();
        if (!line)
            continue;
        const w = line.split(/[ \t]+/);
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
    }
    return steps;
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

module.exports = { scriptSteps, stepLines, printStep, stamp };
