// Try it in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core (or, with ZLV_BROWSER=firefox, Debian's Firefox ESR
// through WebDriver BiDi), opens build/web/page/index.html from the disk
// and from a local server, starts a session paused with a script's setup file chosen
// through the page's own file input, and takes the script's steps as a
// pilot would: keys pressed and held on the page's keyboard, commands'
// buttons clicked and held, the reload from the menu item's button, runs
// from the page's Run; and once with the keys on the parts' own buttons and
// the setup file typed into Check a Zelvane.ini. What the page shows after
// each step (the clock, the stroke or command, the values) must give the
// lines of the script's stored transcript (which the native suite holds to
// what zelvane-sim prints), and Plot this session must then show, and offer
// for saving, the bytes the page's module draws with zelvane-sim plot --svg
// for the script up to its first stop, but for the title. Then, running,
// the clock keeps to the chosen frames a second and a tapped key moves its
// part on screen; from the keyboard alone, Tab enters and leaves the page's
// keyboard and Enter fires a command's button, and every control and value
// is named. The page may ask for its own files and nothing else; a
// screenshot is saved on failure.
//   node try_in_chromium.js PAGE_DIR SOURCE_DIR SCREENSHOT_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { onEachOrigin, firefox } = require("./launch");

const [pageDir, sourceDir, shotDir] = process.argv.slice(2).map((p) => path.resolve(p));
const { scriptSteps, scriptPrefix, svgDifference, stepLines, printStep } = require(path.join(sourceDir, "web", "session", "scripts.js"));
const { simulatorKeyName } = require(path.join(pageDir, "try.js"));
const scriptDir = path.join(sourceDir, "tests", "data", "scripts");
// Keys held and tapped, with modifiers; commands clicked and held; reloads.
const SCRIPTS = ["held", "keys", "commands", "menus"];
// And on the parts' own buttons, the setup typed into Check's editor.
const ON_SCREEN = ["held"];

let failures = 0;
function fail(message) {
    console.log("FAIL: " + message);
    failures++;
}

// The keyboard's key (KeyboardEvent.code, as puppeteer names keys) for a
// key name or code of a script, through the page's own table.
const KEY_NUMBERS = {};
const KEY_CODES = (() => {
    const byCode = {};
    const def = fs.readFileSync(path.join(sourceDir, "setup", "ZLV_KeyNames.def"), "utf8");
    for (const m of def.matchAll(/ZLV_KEY_NAME\("([^"]+)", (\d+)\)/g)) {
        byCode[m[2]] = m[1];
        KEY_NUMBERS[m[1]] = m[2];
    }
    const codes = ["Backspace", "Tab", "Enter", "Escape", "Space", "PageUp", "PageDown", "End", "Home", "ArrowLeft",
                   "ArrowUp", "ArrowRight", "ArrowDown", "Insert", "Delete", "NumpadMultiply", "NumpadAdd",
                   "NumpadSubtract", "NumpadDecimal", "NumpadDivide", "NumpadEnter", "NumpadEqual", "Equal", "Minus",
                   "BracketRight", "BracketLeft", "Quote", "Semicolon", "Backslash", "Comma", "Slash", "Period",
                   "Backquote"];
    for (let i = 0; i < 26; ++i) codes.push("Key" + String.fromCharCode(65 + i));
    for (let i = 0; i < 10; ++i) codes.push("Digit" + i, "Numpad" + i);
    for (let i = 1; i <= 12; ++i) codes.push("F" + i);
    const byName = {};
    for (const code of codes)
        byName[simulatorKeyName(code)] = code;
    return (key) => byName[/^\d+$/.test(key) ? byCode[key] : key.toUpperCase()];
})();
const MODIFIER_KEYS = { SHIFT: "Shift", ALT: "Alt", CONTROL: "Control" };
// A key for puppeteer's keyboard: in Firefox, through WebDriver BiDi's own
// values where puppeteer names them otherwise (its "Enter" is the keypad's,
// and it knows no "NumpadEnter" nor "Space").
const BIDI_KEYS = { Enter: "\uE006", NumpadEnter: "\uE007", Space: " " };
const key = (code) => (firefox && BIDI_KEYS[code]) || code;

// A session started, paused or running, with `setup` (a file of the test
// data) at `fps`: the file chosen in the view, or, `fromCheck`, its text
// typed into Check a Zelvane.ini's editor.
async function startSession(page, setup, fps, paused, fromCheck = false) {
    await page.goto(page.url(), { waitUntil: "load" });
    if (fromCheck) {
        await page.$eval("#editor", (e) => { e.value = ""; });
        await page.type("#editor", fs.readFileSync(setup, "utf8"));
        await page.click("input[name=try-source][value=check]");
    } else {
        const input = await page.$("#try-file");
        await input.uploadFile(setup);
    }
    await page.select("#try-fps", String(fps));
    if (paused)
        await page.click("#try-pause");
    await page.click("#try-start");
    await page.waitForFunction(() => document.getElementById("try-status").textContent.startsWith("Running"),
                               { timeout: 20000 });
}

// What the page shows: the clock, the last stroke or command, the parts.
async function shown(page) {
    return page.evaluate(() => ({
        now: Number(document.getElementById("try-clock").dataset.now),
        last: document.getElementById("try-last").textContent,
        parts: [...document.querySelectorAll("#try-parts tr")].map((row) => ({
            name: row.querySelector("th").textContent,
            value: row.querySelector("output").textContent,
        })),
    }));
}

async function run(page, amount, unit) {
    await page.select("#try-unit", unit);
    await page.$eval("#try-amount", (e, v) => { e.value = v; }, String(amount));
    await page.focus("#try-amount");
    await page.keyboard.press(key("Enter"));
}

// A button held with the pointer while the page runs `amount` `unit`.
async function holdButton(page, button, amount, unit) {
    await button.scrollIntoView();
    const box = await button.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await run(page, amount, unit);
    await page.mouse.up();
}

// The script's steps in the page, its keys on the page's keyboard or, with
// `onScreen`, on the parts' key buttons; the lines they print.
async function takeSteps(page, steps, onScreen = false) {
    const lines = [];
    for (const step of steps) {
        let did = null;
        if (step.kind === "run") {
            await run(page, step.text, "seconds");
        } else if (step.kind === "press" && onScreen) {
            const number = /^\d+$/.test(step.key) ? step.key : KEY_NUMBERS[step.key.toUpperCase()];
            const button = await page.$(`#try-parts button[data-key="${number}"]`);
            if (!button || step.modifiers)
                throw new Error(`no button for ${step.key} ${step.modifiers}`);
            if (step.seconds === null)
                await button.click();
            else
                await holdButton(page, button, step.text, "seconds");
            did = (await shown(page)).last;
        } else if (step.kind === "press") {
            const code = KEY_CODES(step.key);
            const modifiers = step.modifiers.split("+").filter(Boolean).map((m) => MODIFIER_KEYS[m.toUpperCase()]);
            if (!code || modifiers.includes(undefined))
                throw new Error(`no key of the keyboard for ${step.key} ${step.modifiers}`);
            await page.focus("#try-keys");
            // Every key let up again, whatever fails, so that no modifier
            // stays down into the next test.
            const down = [];
            try {
                for (const k of [...modifiers, code]) {
                    await page.keyboard.down(key(k));
                    down.unshift(k);
                }
                if (step.seconds !== null)
                    await run(page, step.text, "seconds");
            } finally {
                for (const k of down)
                    await page.keyboard.up(key(k));
            }
            did = (await shown(page)).last;
        } else if (step.kind === "command") {
            const button = await page.$(`button[data-command="${step.name}"]`);
            if (!button)
                throw new Error("no button for the command " + step.name);
            if (step.seconds === null)
                await button.click();
            else
                await holdButton(page, button, Math.max(Math.round(step.seconds * 60), 1), "frames");
            const m = / -> (\d+) handlers?$/.exec((await shown(page)).last);
            if (!m)
                throw new Error(`the page said "${(await shown(page)).last}" for ${step.name}`);
            did = Number(m[1]);
        } else if (step.kind === "click") {
            if (step.path !== "Plugins/Zelvane/Reload Zelvane.ini")
                throw new Error("no button for the menu item " + step.path);
            await page.click("#try-reload");
        }
        const s = await shown(page);
        const parts = s.parts.map((p) => ({ dataref: "tamrock/doors/" + p.name + "_transit" }));
        lines.push(...printStep(step, s.now, did, parts, s.parts.map((p) => p.value)));
    }
    return lines;
}

// The script's plot, up to its first stop, as the page's module draws it
// with zelvane-sim plot at 60 frames a second.
async function scriptPlot(name) {
    const createZelvane = require(path.join(pageDir, "zelvane.js"));
    const { runZelvane } = require(path.join(pageDir, "page.js"));
    const script = fs.readFileSync(path.join(scriptDir, name + ".zsim"), "utf8");
    const r = await runZelvane(createZelvane, ["plot", "--setup", "Zelvane.ini", "script.zsim", "--svg", "plot.svg"],
                               { "Zelvane.ini": fs.readFileSync(path.join(scriptDir, name + ".ini")),
                                 "script.zsim": Buffer.from(scriptPrefix(script)) }, ["plot.svg"]);
    if (r.status !== 0 || !r.made["plot.svg"])
        throw new Error(`zelvane-sim plot of ${name} exited ${r.status}: ${Buffer.from(r.err)}`);
    return r.made["plot.svg"];
}

// Plot this session: the picture shown and the link to save it, the same
// data: URL of the plot's bytes; before it, nothing of the page that is
// hidden (the picture not yet drawn among it) takes any room on screen.
async function plotShown(page, want) {
    const drawn = await page.$$eval("[hidden]", (all) => all.filter((e) => e.getClientRects().length)
        .map((e) => `${e.tagName.toLowerCase()}#${e.id}`));
    if (drawn.length)
        return `hidden, yet on screen: ${drawn.join(", ")}`;
    await page.click("#try-plot");
    await page.waitForFunction(() => document.getElementById("try-plot-status").textContent.startsWith("Plotted")
                                     && document.getElementById("try-plot-shown").complete, { timeout: 20000 });
    const s = await page.evaluate(() => {
        const shown = document.getElementById("try-plot-shown"), save = document.getElementById("try-plot-save");
        return { href: save.href, download: save.download, same: shown.src === save.href && !shown.hidden && !save.hidden,
                 width: shown.naturalWidth };
    });
    if (!s.same || !(s.width > 0) || s.download !== "session.svg")
        return `the plot shown (${s.width} px wide, as offered: ${s.same}) or saved as "${s.download}"`;
    const m = /^data:image\/svg\+xml;base64,(.*)$/.exec(s.href);
    const why = m ? svgDifference(want, Buffer.from(m[1], "base64")) : "not a data: URL of an SVG";
    return why ? "Plot this session is not zelvane-sim plot's: " + why : null;
}

function compare(want, got) {
    if (want.length && JSON.stringify(got) === JSON.stringify(want))
        return null;
    const diff = [];
    for (let i = 0; i < Math.max(want.length, got.length); ++i)
        if (want[i] !== got[i])
            diff.push(`  want: ${want[i]}\n  got:  ${got[i]}`);
    return "the page's steps are not zelvane-sim's:\n" + diff.join("\n");
}

// Running: the clock keeps to `fps` and a tap of F5 moves the stairs.
async function realTime(page, fps) {
    await startSession(page, path.join(sourceDir, "sample", "Zelvane.ini"), fps, false);
    await page.focus("#try-keys");
    await page.keyboard.press("F5");
    await page.waitForFunction(() => Number(document.getElementById("try-clock").dataset.now) > 1, { timeout: 20000 });
    const s = await page.evaluate(() => ({
        now: Number(document.getElementById("try-clock").dataset.now),
        frame: Number(document.getElementById("try-frame").textContent),
        stairs: Number(document.getElementById("try-value-tailstairs").textContent),
        points: document.getElementById("try-trace-tailstairs").getAttribute("points").split(" ").length,
    }));
    if (Math.abs(s.frame / s.now - fps) > fps * 0.05)
        return `${fps} fps: ${s.frame} frames in ${s.now} s`;
    if (!(s.stairs > 0) || s.points < 10)
        return `${fps} fps: a tap of F5 left the stairs at ${s.stairs}, traced in ${s.points} points`;
    return null;
}

// From the keyboard alone: Tab reaches the page's keyboard and leaves it
// again (Tab never reaches the plug-in), and each control and value has a
// name a screen reader reads.
async function keyboardAndNames(page) {
    await startSession(page, path.join(sourceDir, "sample", "Zelvane.ini"), 60, true);
    await page.focus("#try-reload-command");
    await page.keyboard.press("Tab");
    const inKeys = await page.evaluate(() => document.activeElement.id);
    await page.keyboard.press("Tab");
    const after = await page.evaluate(() => ({ id: document.activeElement.id, last: document.getElementById("try-last").textContent }));
    if (inKeys !== "try-keys" || after.id === "try-keys" || after.last !== "")
        return `Tab went to "${inKeys}", then "${after.id}", and said "${after.last}"`;
    const unnamed = await page.evaluate(() => [...document.querySelectorAll("#try-parts button, #try-parts output, #try-parts svg")]
        .filter((e) => !(e.getAttribute("aria-label") || e.getAttribute("aria-labelledby"))).length);
    if (unnamed)
        return `${unnamed} of the parts' controls and values have no name`;
    // Enter on a part's command button is a click: the command begins and ends.
    await page.focus('button[data-command="tamrock/doors/tailstairs_open"]');
    await page.keyboard.press(key("Enter"));
    const last = await page.$eval("#try-last", (e) => e.textContent);
    if (last !== "tamrock/doors/tailstairs_open -> 1 handler")
        return `Enter on tailstairs' open: "${last}"`;
    // A run past ten minutes is refused, the clock where it was.
    const before = (await shown(page)).now;
    await run(page, 601, "seconds");
    const refused = await shown(page);
    if (refused.now !== before || !refused.last.startsWith("run: 601 is not"))
        return `a run of 601 s: the clock went from ${before} to ${refused.now}, the page said "${refused.last}"`;
    return null;
}

async function main() {
    const plots = {};
    for (const name of SCRIPTS)
        plots[name] = await scriptPlot(name);
    let ran = 0;
    // From the disk at a desktop's width, from the server at a phone's.
    await onEachOrigin(puppeteer, pageDir, fail, async (page, where, base) => {
        const width = where === "file" ? 1280 : 360;
        await page.setViewport({ width, height: 800 });
        await page.goto(base + "index.html", { waitUntil: "load" });
        const problem = async (what, f) => {
            let why;
            try {
                why = await f();
            } catch (e) {
                why = e.message;
            }
            if (why) {
                fail(`${where}, ${width} px: ${what}: ${why}`);
                fs.mkdirSync(shotDir, { recursive: true });
                await page.screenshot({ path: path.join(shotDir, `${where}-${width}-try-${what}.png`), fullPage: true });
            }
            ran++;
        };
        for (const name of SCRIPTS) {
            await problem(name, async () => {
                const steps = scriptSteps(fs.readFileSync(path.join(scriptDir, name + ".zsim"), "utf8"));
                const want = stepLines(fs.readFileSync(path.join(scriptDir, name + ".expected"), "utf8"));
                await startSession(page, path.join(scriptDir, name + ".ini"), 60, true);
                return compare(want, await takeSteps(page, steps)) || await plotShown(page, plots[name]);
            });
        }
        for (const name of ON_SCREEN) {
            await problem(name + "-on-screen", async () => {
                const steps = scriptSteps(fs.readFileSync(path.join(scriptDir, name + ".zsim"), "utf8"));
                const want = stepLines(fs.readFileSync(path.join(scriptDir, name + ".expected"), "utf8"));
                await startSession(page, path.join(scriptDir, name + ".ini"), 60, true, true);
                return compare(want, await takeSteps(page, steps, true)) || await plotShown(page, plots[name]);
            });
        }
        await problem("keyboard", () => keyboardAndNames(page));
        for (const fps of [30, 120])
            await problem(`${fps}-fps`, () => realTime(page, fps));
    });
    if (!failures)
        console.log(`Try it, from the disk at 1280 px and from a server at 360 px: ${SCRIPTS.join(", ")} pressed, held, clicked and reloaded in the page as zelvane-sim printed them, and plotted as zelvane-sim plot draws them (${ON_SCREEN.join(", ")} on the buttons too); Tab in and out, names, Enter on a button, a run too long refused; 30 and 120 fps in real time; no request but its own files (${ran} runs)`);
    process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.log("FAIL:", e); process.exit(1); });
