// The page's "Try it": one session of the plug-in in real time, driven from
// JavaScript (web/page/try.js) through these C functions, which the page's
// module exports. The page instantiates the module afresh for each session,
// so there is one session a module, in static storage here, and the
// plug-in inside starts zeroed, as after a fresh load.
//
// The session is loaded as every tool loads one (loadPlugin: a root of its
// own, the setup file read as start-up reads it, or the sample), and its
// keys, commands and frames are the host's own, so a sequence of them gives
// what a script of the same presses, commands and runs prints. The page
// calls zlv_try_run_frames as wall-clock time passes; a key or command
// down for no frame yet gets one before its up (as a script's press does),
// and a command held is sent its continue phase after every frame.
//
// The session's course is recorded from its start as zelvane-sim plot
// records a script's (tools/script/Recorder.h), so that zlv_try_svg draws
// the session so far as plot --svg draws a script of the same steps.
//
// Strings come in through zlv_try_buffer, NUL-terminated; strings going out
// point into storage that lasts until the next call that returns one.
#include <emscripten/emscripten.h>

#include <climits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "items/ZLV_Parts.def"
#include "tools/plot/Plot.h"
#include "tools/script/KeyNames.h"
#include "tools/script/Recorder.h"
#include "tools/script/Report.h"
#include "tools/session/Session.h"

namespace {

using namespace zsim;

struct HeldCommand {
    XPLMCommandRef ref = nullptr;
    std::int64_t beganAt = 0;  // the frame count at its begin phase
};

struct Session {
    SessionOptions options;
    std::optional<LoadedPlugin> loaded;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    std::vector<PartView> parts;
    // The keys held, and the frame count at each one's down message.
    bool keyHeld[256] = {};
    std::int64_t keyDownAt[256] = {};
    std::vector<HeldCommand> held;
    // After every frame: its time, then each part's value (INT_MIN for
    // none), until the page takes them.
    std::vector<double> samples;
    std::size_t logShown = 0;
    // Every part's positions, key, command and click since the start, for
    // the plot; kept after the close.
    Recorder recorder;
};

std::unique_ptr<Session> gSession;
std::string gText;  // what the last call that returns a string returned
char gBuffer[4096];

Host& host()
{
    return *gSession->loaded->host;
}

std::int64_t frame()
{
    return host().loops().frame();
}

const char* give(std::string text)
{
    gText = std::move(text);
    return gText.c_str();
}

bool open()
{
    return gSession && gSession->loaded;
}

void sample()
{
    Session& s = *gSession;
    s.samples.push_back(host().now());
    for (const PartView& p : s.parts)
        s.samples.push_back(host().readInt(p.dataref).value_or(INT_MIN));
}

// What a key's or command's up needs first: a frame since its down.
void frameSince(std::int64_t downAt)
{
    if (frame() == downAt)
        host().runFrames(1);
}

}  // namespace

extern "C" {

// Where the page writes a string argument: this many bytes, its NUL among them.
EMSCRIPTEN_KEEPALIVE char* zlv_try_buffer()
{
    return gBuffer;
}

EMSCRIPTEN_KEEPALIVE int zlv_try_buffer_size()
{
    return static_cast<int>(sizeof gBuffer);
}

// Starts the plug-in with the setup file at the path in the buffer (empty:
// the sample) at `fps` frames a second, frames of varying length or, when
// `exactFrames`, each exactly 1/fps. 0, or the ExitStatus with the reason
// in zlv_try_text().
EMSCRIPTEN_KEEPALIVE int zlv_try_open(int fps, int exactFrames)
{
    gBuffer[sizeof gBuffer - 1] = '\0';
    // The plug-in's static state starts zeroed once a module instance.
    if (gSession) {
        give("one session a module instance: start a new instance for another");
        return kExitCannotLoad;
    }
    gSession = std::make_unique<Session>();
    Session& s = *gSession;
    s.options.setupPath = gBuffer;
    s.options.host.fps = fps;
    s.options.host.frames = exactFrames ? FrameTiming::Exact : FrameTiming::Varying;
    std::ostringstream err;
    int status = kExitOk;
    s.loaded = loadPlugin(s.options, true, "zelvane-sim", err, status);
    if (!s.loaded) {
        give(err.str());
        return status;
    }
    s.id = s.loaded->id;
    const int started = host().start(s.id);
    // Attached after the start, as plot attaches it; each frame seen by
    // the recorder first, then the held commands' continues, as the host
    // holds a command for a script.
    s.recorder.attach(host(), s.id);
    Host::Watcher watcher = host().watching();
    watcher.frame = [recorded = watcher.frame] {
        recorded();
        Session& session = *gSession;
        for (const HeldCommand& c : session.held)
            host().commandPhase(c.ref, xplm_CommandContinue);
        sample();
    };
    host().watch(std::move(watcher));
    s.parts = partsOf(host(), s.id);
    sample();
    give("start -> " + std::to_string(started));
    return kExitOk;
}

EMSCRIPTEN_KEEPALIVE int zlv_try_parts()
{
    return open() ? static_cast<int>(gSession->parts.size()) : 0;
}

// Part i's own name ("tailstairs"), its dataref, its commands (0 toggle, 1
// open, 2 close): `what` 0 to 4.
EMSCRIPTEN_KEEPALIVE const char* zlv_try_part(int i, int what)
{
    if (!open() || i < 0 || i >= zlv_try_parts())
        return give("");
    const PartView& p = gSession->parts[static_cast<std::size_t>(i)];
    const std::string* texts[] = {&p.name, &p.dataref, &p.toggle, &p.open, &p.close};
    return give(what >= 0 && what < 5 ? *texts[what] : "");
}

// Part i's binding: its key (-1 for none) and the flags it is bound with.
EMSCRIPTEN_KEEPALIVE int zlv_try_part_key(int i)
{
    if (!open() || i < 0 || i >= zlv_try_parts() || !gSession->parts[static_cast<std::size_t>(i)].binding)
        return -1;
    return gSession->parts[static_cast<std::size_t>(i)].binding->key;
}

EMSCRIPTEN_KEEPALIVE int zlv_try_part_flags(int i)
{
    if (zlv_try_part_key(i) < 0)
        return 0;
    return gSession->parts[static_cast<std::size_t>(i)].binding->flags;
}

// "F5 SHIFT+DOWN", the key and flags as the tools write them; and which of
// the key's messages call a binding of those flags ("on press").
EMSCRIPTEN_KEEPALIVE const char* zlv_try_key_text(int key, int flags)
{
    return give(key < 0 || key > 255 ? "" : keyText(static_cast<unsigned char>(key), flags));
}

EMSCRIPTEN_KEEPALIVE const char* zlv_try_fires_when(int flags)
{
    return give(firesWhen(flags));
}

// The key the name in the buffer names ("F5", "NUMPAD_ENT"), or -1.
EMSCRIPTEN_KEEPALIVE int zlv_try_key_code()
{
    gBuffer[sizeof gBuffer - 1] = '\0';
    const std::optional<unsigned char> key = parseKey(gBuffer);
    return key ? *key : -1;
}

EMSCRIPTEN_KEEPALIVE int zlv_try_value(int i)
{
    if (!open() || i < 0 || i >= zlv_try_parts())
        return INT_MIN;
    return host().readInt(gSession->parts[static_cast<std::size_t>(i)].dataref).value_or(INT_MIN);
}

EMSCRIPTEN_KEEPALIVE void zlv_try_run_frames(int frames)
{
    if (open() && frames > 0)
        host().runFrames(frames);
}

EMSCRIPTEN_KEEPALIVE void zlv_try_run_seconds(double seconds)
{
    if (open() && seconds > 0 && seconds < 1e7)
        host().runSeconds(seconds);
}

EMSCRIPTEN_KEEPALIVE double zlv_try_now()
{
    return open() ? host().now() : 0;
}

EMSCRIPTEN_KEEPALIVE double zlv_try_frame()
{
    return open() ? static_cast<double>(frame()) : 0;
}

EMSCRIPTEN_KEEPALIVE int zlv_try_fps()
{
    return open() ? host().loops().fps() : 0;
}

// The key goes down with the modifiers (SHIFT 1, ALT 2, CONTROL 4): the
// down message, then its repeats as frames run. 1 when it went down, 0 when
// it was down already.
EMSCRIPTEN_KEEPALIVE int zlv_try_key_down(int key, int modifiers)
{
    if (!open() || key < 0 || key > 255)
        return 0;
    if (gSession->keyHeld[key])
        return 0;
    gSession->keyHeld[key] = true;
    gSession->keyDownAt[key] = frame();
    host().keyDown(static_cast<unsigned char>(key), modifiers);
    return 1;
}

// The key comes up, after a frame if none ran since its down: what its
// messages called, as a script's press shows it; "" when it was not down.
EMSCRIPTEN_KEEPALIVE const char* zlv_try_key_up(int key)
{
    if (!open() || key < 0 || key > 255)
        return give("");
    if (!gSession->keyHeld[key])
        return give("");
    gSession->keyHeld[key] = false;
    frameSince(gSession->keyDownAt[key]);
    // A tap is down for one frame; a key down longer is held.
    const bool held = frame() - gSession->keyDownAt[key] > 1;
    const KeyStroke stroke = host().keyUp(static_cast<unsigned char>(key));
    return give(keyText(stroke.key, stroke.modifiers) + " -> " + strokeText(stroke, held));
}

// The command named in the buffer: its begin phase, and its continue
// after every frame until zlv_try_command_up. The number of handlers
// called, -1 when the plug-in has no such command, -2 when it is held.
EMSCRIPTEN_KEEPALIVE int zlv_try_command_down()
{
    gBuffer[sizeof gBuffer - 1] = '\0';
    if (!open())
        return -1;
    const XPLMCommandRef ref = host().commands().find(gBuffer);
    if (ref == nullptr)
        return -1;
    for (const HeldCommand& c : gSession->held)
        if (c.ref == ref)
            return -2;
    const int called = host().commandPhase(ref, xplm_CommandBegin);
    gSession->held.push_back({ref, frame()});
    return called;
}

// The command named in the buffer comes up: its end phase, after a frame
// if none ran since its begin. The number of handlers called; -1 when it
// is not held.
EMSCRIPTEN_KEEPALIVE int zlv_try_command_up()
{
    gBuffer[sizeof gBuffer - 1] = '\0';
    if (!open())
        return -1;
    const XPLMCommandRef ref = host().commands().find(gBuffer);
    std::vector<HeldCommand>& held = gSession->held;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].ref != ref)
            continue;
        const HeldCommand c = held[i];
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        frameSince(c.beganAt);
        return host().commandPhase(ref, xplm_CommandEnd);
    }
    return -1;
}

// The setup file copied into place again from its path (the page writes
// it there first), then the plug-in's menu item clicked, as a pilot
// reloads it. 1, or 0 with the reason in zlv_try_text().
EMSCRIPTEN_KEEPALIVE int zlv_try_reload()
{
    if (!open())
        return 0;
    std::string error;
    if (!refreshSetup(host(), gSession->options, error) ||
        !host().click("Plugins/" ZLV_MENU_NAME "/" ZLV_RELOAD_TEXT, error)) {
        give(error);
        return 0;
    }
    return 1;
}

// The samples since the last take: each a time and every part's value.
// The page reads zlv_try_samples() doubles at zlv_try_sample_data(), then
// calls zlv_try_samples_taken().
EMSCRIPTEN_KEEPALIVE int zlv_try_samples()
{
    return open() ? static_cast<int>(gSession->samples.size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const double* zlv_try_sample_data()
{
    return open() ? gSession->samples.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE void zlv_try_samples_taken()
{
    if (open())
        gSession->samples.clear();
}

// The log's text written since the last call.
EMSCRIPTEN_KEEPALIVE const char* zlv_try_log()
{
    if (!open())
        return give("");
    const std::string& text = host().log().text();
    const std::size_t from = gSession->logShown;
    gSession->logShown = text.size();
    return give(from < text.size() ? text.substr(from) : "");
}

// The session so far drawn as zelvane-sim plot --svg draws a script of
// the same steps, titled "Zelvane: the session tried in the page"; a key
// still down is drawn once it comes up, a command still held as held
// until now. Its length in zlv_try_text_size(); "" before a start.
EMSCRIPTEN_KEEPALIVE const char* zlv_try_svg()
{
    if (!gSession || !gSession->recorder.attached())
        return give("");
    Recorder sofar = gSession->recorder;
    sofar.finish();
    const int fps = gSession->options.host.fps;
    return give(plotSvg(sofar, "Zelvane: the session tried in the page", 1.0 / (fps > 0 ? fps : 60)));
}

// The length in bytes of the string the last call returned.
EMSCRIPTEN_KEEPALIVE int zlv_try_text_size()
{
    return static_cast<int>(gText.size());
}

// The text the last failing call left.
EMSCRIPTEN_KEEPALIVE const char* zlv_try_text()
{
    return gText.c_str();
}

// Stops the plug-in and unloads it: 0, or kExitFault with what it left
// registered in zlv_try_text(), a line each.
EMSCRIPTEN_KEEPALIVE int zlv_try_close()
{
    if (!open())
        return kExitOk;
    Host& h = host();
    h.watch({});
    h.stop(gSession->id);
    h.unload(gSession->id);
    std::string faults;
    for (const std::string& f : h.faults())
        faults += "fault: " + f + "\n";
    gSession->loaded.reset();
    give(faults);
    return faults.empty() ? kExitOk : kExitFault;
}

}  // extern "C"
