// Try it: the plug-in in real time in the page. Each session is a fresh
// instance of the module (zelvane.js), so the plug-in inside starts as
// after a fresh load; TrySession drives it through the C functions of
// web/session/TrySession.cpp, and the page runs its frames as the wall
// clock passes, one animation frame at a time.
"use strict";

// One session: the plug-in started with a setup file (bytes, or null for
// the sample) at `fps` frames a second.
class TrySession {
    static async open(createZelvane, { setup = null, fps = 60, exactFrames = false } = {}) {
        const module = await createZelvane({ noInitialRun: true, print: () => {}, printErr: () => {} });
        return new TrySession(module, setup, fps, exactFrames);
    }

    constructor(module, setup, fps, exactFrames) {
        this.m = module;
        this.setupPath = "";
        if (setup !== null) {
            module.FS.mkdir("/work");
            this.setupPath = "/work/Zelvane.ini";
            module.FS.writeFile(this.setupPath, setup);
        }
        this.put(this.setupPath);
        this.status = this.m._zlv_try_open(fps, exactFrames ? 1 : 0);
        this.error = this.status === 0 ? "" : this.text();
        this.parts = [];
        for (let i = 0; i < this.m._zlv_try_parts(); ++i) {
            const key = this.m._zlv_try_part_key(i), flags = this.m._zlv_try_part_flags(i);
            this.parts.push({
                name: this.string(this.m._zlv_try_part(i, 0)),
                dataref: this.string(this.m._zlv_try_part(i, 1)),
                commands: { toggle: this.string(this.m._zlv_try_part(i, 2)),
                            open: this.string(this.m._zlv_try_part(i, 3)),
                            close: this.string(this.m._zlv_try_part(i, 4)) },
                key, flags,
                binding: key < 0 ? "" : this.string(this.m._zlv_try_key_text(key, flags)),
                fires: key < 0 ? "" : this.string(this.m._zlv_try_fires_when(flags)),
            });
        }
    }

    // A string into the module's buffer (for the call that reads it).
    put(text) {
        const bytes = new TextEncoder().encode(text);
        const size = this.m._zlv_try_buffer_size();
        if (bytes.length >= size)
            throw new RangeError("a name longer than " + (size - 1) + " bytes");
        const at = this.m._zlv_try_buffer();
        this.m.HEAPU8.set(bytes, at);
        this.m.HEAPU8[at + bytes.length] = 0;
        return at;
    }

    string(at) {
        if (!at)
            return "";
        let end = at;
        while (this.m.HEAPU8[end] !== 0)
            end++;
        return new TextDecoder("utf-8").decode(this.m.HEAPU8.subarray(at, end));
    }

    text() { return this.string(this.m._zlv_try_text()); }
    now() { return this.m._zlv_try_now(); }
    frame() { return this.m._zlv_try_frame(); }
    fps() { return this.m._zlv_try_fps(); }
    value(i) { return this.m._zlv_try_value(i); }
    values() { return this.parts.map((p, i) => this.value(i)); }
    runFrames(n) { this.m._zlv_try_run_frames(n); }
    runSeconds(s) { this.m._zlv_try_run_seconds(s); }

    // The simulator's key code of a key name ("F5", "NUMPAD_ENT"), or -1.
    keyCode(name) {
        this.put(name);
        return this.m._zlv_try_key_code();
    }

    // Modifiers: SHIFT 1, ALT 2, CONTROL 4. True when the key went down.
    keyDown(key, modifiers = 0) { return this.m._zlv_try_key_down(key, modifiers) === 1; }
    // What the stroke's messages called; "" for a key that was not down.
    keyUp(key) { return this.string(this.m._zlv_try_key_up(key)); }
    // A command's handlers called at its begin, or -1 (no such command),
    // -2 (held already); at its end, or -1 (not held).
    commandDown(name) {
        this.put(name);
        return this.m._zlv_try_command_down();
    }
    commandUp(name) {
        this.put(name);
        return this.m._zlv_try_command_up();
    }

    // The setup file in place again, as `setup` (bytes) has it now, and the
    // plug-in's menu item clicked; "" or why it failed.
    reload(setup) {
        this.writeSetup(setup);
        return this.m._zlv_try_reload() === 1 ? "" : this.text();
    }

    // The setup file as `setup` (bytes) has it, for a reload by command;
    // a session with the sample keeps it.
    writeSetup(setup) {
        if (this.setupPath && setup !== null)
            this.m.FS.writeFile(this.setupPath, setup);
    }

    // Every frame's time and values since the last call: [{t, values}].
    samples() {
        const n = this.m._zlv_try_samples(), width = this.parts.length + 1;
        const at = this.m._zlv_try_sample_data() / 8;
        const out = [];
        for (let i = 0; i + width <= n; i += width)
            out.push({ t: this.m.HEAPF64[at + i], values: Array.from(this.m.HEAPF64.subarray(at + i + 1, at + i + width)) });
        this.m._zlv_try_samples_taken();
        return out;
    }

    log() { return this.string(this.m._zlv_try_log()); }

    // The session so far as zelvane-sim plot --svg draws it: the very
    // bytes, empty before a start.
    svg() {
        const at = this.m._zlv_try_svg();
        return this.m.HEAPU8.slice(at, at + this.m._zlv_try_text_size());
    }

    // Stops and unloads the plug-in: "" or the faults it left.
    close() {
        if (this.closed)
            return "";
        this.closed = true;
        this.m._zlv_try_close();
        return this.text();
    }
}

// The simulator's key name for a key of the keyboard, by the key's place
// (KeyboardEvent.code, the same on every layout); undefined for a key the
// simulator has none for (the modifiers themselves among them).
function simulatorKeyName(code) {
    let m;
    if ((m = /^Key([A-Z])$/.exec(code)) || (m = /^Digit([0-9])$/.exec(code)) || (m = /^(F[0-9]{1,2})$/.exec(code)))
        return m[1];
    if ((m = /^Numpad([0-9])$/.exec(code)))
        return "NUMPAD" + m[1];
    return {
        Backspace: "BACK", Tab: "TAB", Enter: "RETURN", Escape: "ESCAPE", Space: "SPACE", PageUp: "PRIOR",
        PageDown: "NEXT", End: "END", Home: "HOME", ArrowLeft: "LEFT", ArrowUp: "UP", ArrowRight: "RIGHT",
        ArrowDown: "DOWN", PrintScreen: "SNAPSHOT", Insert: "INSERT", Delete: "DELETE", Help: "HELP",
        NumpadMultiply: "MULTIPLY", NumpadAdd: "ADD", NumpadComma: "SEPARATOR", NumpadSubtract: "SUBTRACT",
        NumpadDecimal: "DECIMAL", NumpadDivide: "DIVIDE", NumpadEnter: "NUMPAD_ENT", NumpadEqual: "NUMPAD_EQ",
        NumLock: "CLEAR", Equal: "EQUAL", Minus: "MINUS", BracketRight: "RBRACE", BracketLeft: "LBRACE",
        Quote: "QUOTE", Semicolon: "SEMICOLON", Backslash: "BACKSLASH", Comma: "COMMA", Slash: "SLASH",
        Period: "PERIOD", Backquote: "BACKQUOTE",
    }[code];
}

// The modifiers held with a key, as the simulator's flags.
function simulatorModifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0);
}

// How many frames are due after `elapsed` ms of wall time at `fps`, when
// `ran` have run since the clock was set going: none when the simulated
// clock is ahead (a tap's own frame, a run), never more than `cap`.
function framesDue(elapsed, fps, ran, cap) {
    return Math.max(0, Math.min(cap, Math.floor(elapsed * fps / 1000) - ran));
}

// The wall time one animation frame adds to the simulated clock: the ms
// since the last (none at the first), never more than `most`, so a tab that
// was hidden (and given no animation frames) does not run the time it was
// away all at once.
function wallStep(last, ms, most) {
    return last === null ? 0 : Math.max(0, Math.min(most, ms - last));
}

if (typeof module !== "undefined")
    module.exports = { TrySession, simulatorKeyName, simulatorModifiers, framesDue, wallStep };

// The view in the page.
if (typeof document !== "undefined") {
    const $ = (id) => document.getElementById(id);
    const SVG = "http://www.w3.org/2000/svg";
    const WINDOW = 10;  // seconds of each trace shown
    // A hidden tab gets no animation frames; when it comes back, the time
    // it was away is not run: at most this much wall time a frame.
    const MOST_MS = 250;
    const MOST_RUN = 600;  // seconds a Run may run at once
    let session = null;
    let traces = [];      // per part: [{t, v}] of the last WINDOW seconds
    let clock = null;     // {started: ms, ran: frames} while running
    let paused = false;
    let heldKeys = new Map();     // KeyboardEvent.code -> simulator key
    let heldCommands = new Map(); // command name -> handlers its begin called
    let chosenFile = null;        // the bytes of the file chosen here
    let reading = null;           // while they are read

    const encode = (text) => new TextEncoder().encode(text);

    // The setup file the session is given, as the choice stands now.
    function chosenSetup() {
        const which = document.querySelector("input[name=try-source]:checked").value;
        if (which === "sample")
            return { bytes: null, name: "the sample Zelvane.ini" };
        if (which === "file") {
            if (chosenFile)
                return chosenFile;
            return { bytes: null, name: "the sample Zelvane.ini (no file chosen)" };
        }
        return { bytes: encode($("editor").value), name: "the text of Check a Zelvane.ini" };
    }

    function say(text) {
        $("try-status").textContent = text;
    }

    function showLast(text) {
        $("try-last").textContent = text;
    }

    function showLog() {
        const added = session.log();
        if (added)
            $("try-log").textContent += added;
    }

    function buildParts() {
        const body = $("try-parts");
        body.textContent = "";
        traces = session.parts.map(() => []);
        session.parts.forEach((p, i) => {
            const row = document.createElement("tr");
            const name = document.createElement("th");
            name.scope = "row";
            name.textContent = p.name;
            name.id = "try-name-" + p.name;
            const value = document.createElement("td");
            const output = document.createElement("output");
            output.id = "try-value-" + p.name;
            output.setAttribute("aria-labelledby", name.id);
            value.appendChild(output);
            const trace = document.createElement("td");
            const svg = document.createElementNS(SVG, "svg");
            svg.setAttribute("viewBox", "0 0 200 40");
            svg.setAttribute("preserveAspectRatio", "none");
            svg.setAttribute("role", "img");
            svg.setAttribute("aria-label", p.name + " over the last " + WINDOW + " seconds");
            svg.classList.add("trace");
            const line = document.createElementNS(SVG, "polyline");
            line.id = "try-trace-" + p.name;
            svg.appendChild(line);
            trace.appendChild(svg);
            const key = document.createElement("td");
            if (p.key >= 0) {
                const button = document.createElement("button");
                button.type = "button";
                // The key as pressed, with its modifiers; the binding's own
                // flags, and which message calls it, in its description.
                const pressed = session.string(session.m._zlv_try_key_text(p.key, p.flags & 7));
                button.textContent = pressed;
                button.title = "bound " + p.binding + ", called " + p.fires;
                button.setAttribute("aria-label", "Press " + pressed + " (" + p.name + ", bound " + p.binding + ", called " + p.fires + ")");
                button.dataset.key = String(p.key);
                holdable(button, () => keyDownBy(p.key, p.flags & 7), () => keyUpBy(p.key));
                key.appendChild(button);
            } else {
                key.textContent = "not bound";
            }
            const commands = document.createElement("td");
            for (const action of ["toggle", "open", "close"]) {
                const button = document.createElement("button");
                button.type = "button";
                button.textContent = action;
                button.dataset.command = p.commands[action];
                button.setAttribute("aria-label", action + " " + p.name + " (" + p.commands[action] + ")");
                holdable(button, () => commandDown(p.commands[action]), () => commandUp(p.commands[action]));
                commands.appendChild(button);
            }
            row.append(name, value, trace, key, commands);
            body.appendChild(row);
        });
    }

    // A button held with the pointer is held as long as the pointer is
    // down, wherever it goes; from the keyboard (Enter, Space) a click is
    // down and up at once, which the session gives a frame between.
    function holdable(button, down, up) {
        let pointer = false;
        button.addEventListener("pointerdown", (event) => {
            if (event.button !== 0 || !session)
                return;
            pointer = true;
            button.setPointerCapture?.(event.pointerId);
            down();
        });
        const release = () => {
            if (!pointer)
                return;
            pointer = false;
            up();
        };
        button.addEventListener("contextmenu", (event) => event.preventDefault());
        button.addEventListener("pointerup", release);
        button.addEventListener("pointercancel", release);
        button.addEventListener("lostpointercapture", release);
        button.addEventListener("click", (event) => {
            if (event.detail !== 0 || !session)
                return;  // a pointer's click: handled by its down and up
            down();
            up();
        });
    }

    function keyDownBy(key, modifiers) {
        if (session.keyDown(key, modifiers))
            showLast(session.string(session.m._zlv_try_key_text(key, modifiers)) + " down");
    }

    function keyUpBy(key) {
        const stroke = session.keyUp(key);
        if (stroke)
            showLast(stroke);
        update();
    }

    const handlers = (n) => n + (n === 1 ? " handler" : " handlers");

    function commandDown(name) {
        const n = session.commandDown(name);
        if (n >= 0)
            heldCommands.set(name, n);
        showLast(n === -1 ? "the plug-in has no command " + name : name + " held -> " + handlers(n));
    }

    function commandUp(name) {
        if (!heldCommands.has(name))
            return;
        const n = heldCommands.get(name);
        heldCommands.delete(name);
        session.commandUp(name);
        showLast(name + " -> " + handlers(n));
        update();
    }

    // The shown values and traces, from the frames run since the last time.
    function update() {
        if (!session)
            return;
        for (const s of session.samples())
            s.values.forEach((v, i) => traces[i].push({ t: s.t, v }));
        const now = session.now();
        $("try-clock").textContent = now.toFixed(3) + " s";
        $("try-clock").dataset.now = now.toFixed(3);
        $("try-frame").textContent = String(session.frame());
        session.parts.forEach((p, i) => {
            const v = session.value(i);
            $("try-value-" + p.name).textContent = v === -2147483648 ? "?" : String(v);
            const trace = traces[i];
            while (trace.length > 2 && trace[1].t < now - WINDOW)
                trace.shift();
            const points = trace.map((s) => ((s.t - (now - WINDOW)) / WINDOW * 200).toFixed(1) + "," +
                                           (38 - Math.max(0, Math.min(99, s.v)) / 99 * 36).toFixed(1));
            $("try-trace-" + p.name).setAttribute("points", points.join(" "));
        });
        showLog();
    }

    // Frames as the wall clock passes, at most MOST_MS of it at a time.
    let last = null;
    let animation = null;  // the one animation frame asked for
    function tick(ms) {
        animation = null;
        if (!session)
            return;
        if (clock && !paused) {
            clock.elapsed += wallStep(last, ms, MOST_MS);
            const due = framesDue(clock.elapsed, session.fps(), session.frame() - clock.frames, Infinity);
            if (due > 0)
                session.runFrames(due);
            update();
        }
        last = ms;
        animation = requestAnimationFrame(tick);
    }

    function setGoing() {
        clock = { elapsed: 0, frames: session.frame() };
    }

    async function start() {
        stop();
        await reading;
        const setup = chosenSetup();
        const fps = Number($("try-fps").value);
        say("Starting the plug-in with " + setup.name + " at " + fps + " frames a second…");
        session = await TrySession.open(window.createZelvane, { setup: setup.bytes, fps });
        session.source = setup;
        $("try-log").textContent = "";
        if (session.status !== 0) {
            say("Not started (exit status " + session.status + "): " + session.error);
            $("try-log").textContent = session.error;
            session = null;
            return;
        }
        buildParts();
        $("try-plot-shown").hidden = $("try-plot-save").hidden = true;
        $("try-plot-status").textContent = "";
        $("try-session").hidden = false;
        setGoing();
        update();
        say("Running with " + setup.name + " at " + fps + " frames a second" + (paused ? ", paused" : ""));
        last = null;
        animation = requestAnimationFrame(tick);
    }

    function stop() {
        if (animation !== null)
            cancelAnimationFrame(animation);
        animation = null;
        if (!session)
            return;
        for (const key of heldKeys.values())
            session.keyUp(key);
        heldKeys.clear();
        for (const name of heldCommands.keys())
            session.commandUp(name);
        heldCommands.clear();
        const faults = session.close();
        showLast(faults ? faults : "the plug-in stopped");
        session = null;
    }

    // The page's own keyboard: every key typed in it reaches the plug-in
    // as the simulator's key (its own repeats, not the browser's), but Tab,
    // which leaves it; a key comes up wherever it is released.
    const keys = $("try-keys");
    keys.addEventListener("keydown", (event) => {
        if (!session || event.code === "Tab")
            return;
        const name = simulatorKeyName(event.code);
        event.preventDefault();
        if (name === undefined) {
            if (!/^(Shift|Control|Alt|Meta)/.test(event.code))
                showLast(event.code + " is no key the simulator has");
            return;
        }
        if (event.repeat || heldKeys.has(event.code))
            return;
        const key = session.keyCode(name);
        heldKeys.set(event.code, key);
        keyDownBy(key, simulatorModifiers(event));
    });
    document.addEventListener("keyup", (event) => {
        if (!session || !heldKeys.has(event.code))
            return;
        const key = heldKeys.get(event.code);
        heldKeys.delete(event.code);
        keyUpBy(key);
    });
    // A window left with keys down would never see them come up.
    window.addEventListener("blur", () => {
        if (!session)
            return;
        for (const key of heldKeys.values())
            keyUpBy(key);
        heldKeys.clear();
    });

    $("try-start").addEventListener("click", start);
    $("try-file").addEventListener("change", () => {
        const file = $("try-file").files[0];
        $("try-source-file").checked = true;
        reading = (async () => {
            chosenFile = file ? { bytes: new Uint8Array(await file.arrayBuffer()), name: file.name } : null;
        })();
    });
    $("try-pause").addEventListener("click", () => {
        paused = !paused;
        $("try-pause").setAttribute("aria-pressed", String(paused));
        $("try-pause").textContent = paused ? "Go on" : "Pause";
        if (session && !paused)
            setGoing();
        if (session)
            say($("try-status").textContent.replace(/, paused$/, "") + (paused ? ", paused" : ""));
    });
    $("try-run-form").addEventListener("submit", (event) => {
        event.preventDefault();
        if (!session)
            return;
        // A run is one call, the page waiting on it: ten minutes at most.
        const amount = Number($("try-amount").value), frames = $("try-unit").value === "frames";
        const most = frames ? MOST_RUN * session.fps() : MOST_RUN;
        if (!(amount > 0 && amount <= most)) {
            showLast("run: " + $("try-amount").value + " is not a number of " + $("try-unit").value + " from 0 to " + most);
            return;
        }
        if (frames)
            session.runFrames(Math.round(amount));
        else
            session.runSeconds(amount);
        if (clock)
            setGoing();
        update();
    });
    // Either reload puts the file in place again as it stands now: from the
    // menu item, as a pilot clicks it; by the plug-in's command, held as
    // any command's button is.
    $("try-reload").addEventListener("click", () => {
        if (!session)
            return;
        const setup = chosenSetup();
        const why = session.reload(setup.bytes);
        showLast(why ? "reload: " + why : "Plugins > Zelvane > Reload Zelvane.ini, from " + setup.name);
        update();
    });
    holdable($("try-reload-command"), () => {
        session.writeSetup(chosenSetup().bytes);
        commandDown($("try-reload-command").dataset.command);
    }, () => commandUp($("try-reload-command").dataset.command));
    document.addEventListener("visibilitychange", () => { last = null; });

    // The session so far drawn as zelvane-sim plot draws a script of the
    // same steps, shown and offered for saving as the very bytes drawn.
    $("try-plot").addEventListener("click", () => {
        if (!session)
            return;
        const svg = session.svg();
        let binary = "";
        for (const b of svg)
            binary += String.fromCharCode(b);
        const url = "data:image/svg+xml;base64," + btoa(binary);
        const shown = $("try-plot-shown"), save = $("try-plot-save");
        shown.src = save.href = url;
        save.download = "session.svg";
        shown.hidden = save.hidden = false;
        $("try-plot-status").textContent = "Plotted the session to " + session.now().toFixed(3) + " s (frame " + session.frame() + ")";
    });
}
