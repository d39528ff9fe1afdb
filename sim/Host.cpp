/*
 * Runs a simulated host for simulator plug-ins: it loads them, drives them with frames, keys,
 * commands, menu clicks and messages, and carries out the SDK calls they make in return. A plug-in
 * goes through load, start, stop and unload, and what it still has registered at unload becomes a
 * fault. Entry points and callbacks are entered through as(), which notes whose code is running;
 * callingPlugin() reads that note to give each registration its owner. Such code may call straight
 * back and change the tables being walked, so the driving methods copy what they need first or
 * look it up again by index. Misuse ends as a note in the log or as a recorded fault, not as an
 * exception.
 */
#include "sim/Host.h"

#include "sim/PathForms.h"
#include "sim/PluginHeap.h"
#include "XPLMPlugin.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zsim {

const char* const kDataRefEditorSignature = "xplanesdk.examples.DataRefEditor";
const char* const kDataRefToolSignature = "com.leecbaker.datareftool";

namespace fs = std::filesystem;

namespace {

// The host that serving() hands to SDK calls. The constructor sets it as its last step, so a host
// made later takes over, and the destructor clears it only while it still points at the host being
// destroyed.
Host* gCurrent = nullptr;

int processId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return ::getpid();
#endif
}

}  // namespace

// Tries numbered names until one is new: create_directory returns false without an error when the
// directory already exists, and the loop then moves on. In process 41 the first candidate ends in
// "41-0", and if that is taken the next is "41-1". A real error throws, as otherwise the loop
// would never end.
fs::path makeTemporaryRoot()
{
    fs::path base = fs::temp_directory_path();
    for (unsigned n = 0;; ++n) {
        fs::path candidate = base / (temporaryRootPrefix() + std::to_string(n));
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            return candidate;
        if (ec)
            throw fs::filesystem_error("cannot create a temporary root", candidate, ec);
    }
}

bool hfsPathsByDefault()
{
#if defined(ZLV_HOST_HFS_PATHS)
    return true;
#else
    return false;
#endif
}

// The process id keeps hosts in different processes from contending for the same names;
// makeTemporaryRoot's counter separates those within one process.
std::string temporaryRootPrefix()
{
    return "zelvane-sim-" + std::to_string(processId()) + "-";
}

// Finds out by setting the locale and putting the old one back, so the process-wide locale changes
// for a moment. The old name is copied into a string because a later setlocale call may overwrite
// the buffer the query returned.
bool localeAvailable(const std::string& name)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool available = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    return available;
}

// The initialisers after the first read options_, since the parameter has been moved from by then.
// The native-paths feature is offered only when the options ask for it and the SDK is at least
// v210.
Host::Host(HostOptions options)
    : options_(std::move(options)), loops_(options_.fps, options_.frames, options_.frameSeed),
      features_(options_.nativePaths && options_.sdk >= SdkVersion::v210
                    ? std::set<std::string>{kNativePathsFeature}
                    : std::set<std::string>{})
{
    // Checked before the root is made, so that a locale the system lacks throws without leaving a
    // directory behind.
    if (!options_.locale.empty() && !localeAvailable(options_.locale))
        throw std::invalid_argument("no locale \"" + options_.locale + "\" on this system");
    if (options_.root.empty()) {
        rootPath_ = makeTemporaryRoot();
        // Only a root made here is deleted by the destructor; a folder the caller named stays,
        // with its Log.txt.
        ownsRoot_ = true;
    } else {
        const fs::path given = fs::u8path(options_.root);
        // The folder may exist already; missing parents are created too.
        fs::create_directories(given);
        rootPath_ = fs::absolute(given);
    }
    rootPath_.make_preferred();
    const char separator = static_cast<char>(fs::path::preferred_separator);
    root_ = withSeparator(rootPath_.u8string(), separator);
    log_.openFile(rootPath_ / "Log.txt");
    if (options_.dataRefEditor)
        loadStandIn("DataRefEditor", kDataRefEditorSignature);
    if (options_.dataRefTool)
        loadStandIn("DataRefTool", kDataRefToolSignature);
    gCurrent = this;
}

// Plug-ins are unloaded first, while gCurrent still points here, because their stop code may call
// the SDK.
Host::~Host()
{
    for (PluginEntry* p : plugins_.all())
        if (p->loaded && p->kind != PluginEntry::Kind::StandIn && p->id != XPLM_PLUGIN_XPLANE)
            unload(p->id);
    if (gCurrent == this)
        gCurrent = nullptr;
    // Log.txt lies inside the root, so the log is taken off it before the tree is removed; Windows
    // does not normally delete a file that is open.
    log_.openFile("");
    if (ownsRoot_) {
        // The error code keeps a failed removal from throwing out of the destructor; the directory
        // is then left where it is.
        std::error_code ec;
        fs::remove_all(rootPath_, ec);
    }
}

Host* Host::current()
{
    return gCurrent;
}

// The host for one SDK call, looked up by the call's name. Null means the entry point has nothing
// to work on: there is no host, or the call is unknown or newer than the SDK version the host
// plays, which is also recorded as a fault.
Host* Host::serving(const char* call)
{
    Host* h = gCurrent;
    if (h == nullptr)
        return nullptr;
    const std::optional<int> version = sdkVersionOf(call);
    if (version && *version <= static_cast<int>(h->options_.sdk))
        return h;
    // A host cannot unbind a call in a library the system's loader bound;
    // the call does nothing, and it is the fault the simulator's loader
    // would have refused the file for.
    h->fault(h->ownerName(h->callingPlugin()) + " called " + call + ", which SDK " +
             sdkVersionText(static_cast<int>(h->options_.sdk)) + " does not have (it is SDK " +
             (version ? sdkVersionText(*version) : std::string("unknown")) +
             "): the simulator leaves it unbound");
    return nullptr;
}

// Runs f as plug-in `id` and returns its result. Calls nest: if plug-in 2 is running and its call
// leads into plug-in 3, calling_ is 3 for that time and 2 again afterwards, also when f throws.
// The return type is deduced from the body, so this definition has to stay above the methods that
// use it.
template <typename F>
auto Host::as(XPLMPluginID id, F&& f)
{
    struct Restore {
        XPLMPluginID& slot;
        XPLMPluginID saved;
        ~Restore() { slot = saved; }
    } restore{calling_, calling_};
    // The plug-in's locale from the outermost call into plug-in code to its
    // return; the program's own again after it.
    struct Locale {
        // Stays empty when no locale was switched, which tells the destructor to leave the locale
        // alone. It is a copy, as setlocale's own buffer may change with the next call.
        std::string saved;
        explicit Locale(const std::string* name)
        {
            if (name == nullptr || name->empty())
                return;
            saved = std::setlocale(LC_ALL, nullptr);
            std::setlocale(LC_ALL, name->c_str());
        }
        ~Locale()
        {
            if (!saved.empty())
                std::setlocale(LC_ALL, saved.c_str());
        }
    } locale(calling_ == XPLM_NO_PLUGIN_ID ? &options_.locale : nullptr);
    // Set only after the locale guard is built: the guard takes XPLM_NO_PLUGIN_ID in calling_ as
    // the sign of an outermost call, and setting the id sooner would keep the locale from ever
    // being switched.
    calling_ = id;
    ++callsIntoPlugins_;
    PluginHeap::PluginCode inPlugin;
    return f();
}

XPLMPluginID Host::callingPlugin() const
{
    // Code linked straight into a test calls the SDK outside any callback;
    // it speaks for the plug-in loaded last.
    return calling_ != XPLM_NO_PLUGIN_ID ? calling_ : lastLoaded_;
}

// The name is empty until XPluginStart has filled it in, so the label stands in for messages
// written before that; an id with no entry still yields usable text.
std::string Host::ownerName(XPLMPluginID id) const
{
    const PluginEntry* p = plugins_.find(id);
    if (p == nullptr)
        return "plug-in " + std::to_string(id);
    return p->name.empty() ? p->label : p->name;
}

// Kept in a list as well as logged, so faults can be told apart from the plain notes that go to
// the log alone.
void Host::fault(const std::string& what)
{
    faults_.push_back(what);
    log_.note("fault: " + what);
}

// Does nothing unless the options ask for call recording. The entry-point methods call it before
// acting, so refused calls are recorded too.
void Host::record(const std::string& call)
{
    if (options_.recordCalls)
        calls_.push_back({callingPlugin(), call});
}

// Either the quoted name or words that read on after "menu", so a message built from it makes
// sense in both cases.
std::string Host::menuName(XPLMMenuID id) const
{
    const Menu* m = menus_.byId(id);
    return m != nullptr ? "\"" + m->name + "\"" : "that does not exist";
}

// --- lifecycle -----------------------------------------------------------

XPLMPluginID Host::load(const std::string& path, std::string& error)
{
    // The simulator loads a plug-in from its file wherever it lies, never
    // from the loader's search path (a bare "lin.xpl" is the one in the
    // current folder), and tells it where that is.
    const fs::path given = fs::u8path(path);
    // If the absolute path cannot be worked out, the path is used as given and it is left to the
    // library's opening to fail.
    std::error_code ec;
    fs::path full = fs::absolute(given, ec);
    if (ec)
        full = given;
    full = full.lexically_normal().make_preferred();
    auto library = PluginLibrary::open(full.u8string(), error);
    if (!library)
        return XPLM_NO_PLUGIN_ID;
    // Set before start() runs, so SDK calls made outside any callback already speak for this
    // plug-in. A failed open returns earlier and leaves the previous one in place.
    lastLoaded_ = plugins_.addLibrary(std::move(library), given.filename().u8string(), full);
    return lastLoaded_;
}

XPLMPluginID Host::loadLinked(const PluginEntryPoints& entry, const std::string& label,
                              const std::string& file)
{
    // With no file given the path stays empty; refuseDuplicate then names the plug-in by its
    // label, and getPluginInfo reports an empty path.
    fs::path full;
    if (!file.empty()) {
        std::error_code ec;
        full = fs::absolute(fs::u8path(file), ec);
        full = (ec ? fs::u8path(file) : full).lexically_normal().make_preferred();
    }
    lastLoaded_ = plugins_.addLinked(entry, label, full);
    return lastLoaded_;
}

XPLMPluginID Host::loadStandIn(const std::string& label, const std::string& signature)
{
    return plugins_.addStandIn(label, signature);
}

int Host::start(XPLMPluginID id)
{
    PluginEntry* p = plugins_.find(id);
    if (p == nullptr || !p->loaded || p->kind == PluginEntry::Kind::StandIn || p->started)
        return 0;
    // The simulator's buffers are 256 bytes each.
    char name[256] = {}, signature[256] = {}, description[256] = {};
    int result = as(id, [&] { return p->entry.start(name, signature, description); });
    // The length is bounded because a plug-in may fill its buffer to the last byte with no NUL;
    // such a name is taken as 256 characters.
    p->name.assign(name, strnlen(name, sizeof name));
    p->signature.assign(signature, strnlen(signature, sizeof signature));
    p->description.assign(description, strnlen(description, sizeof description));
    // Can be asked only now, since the signature is known once XPluginStart has written it. It
    // comes before `started` is set, on which refuseDuplicate relies.
    if (refuseDuplicate(*p))
        return 0;
    p->started = true;
    // A plug-in that failed to start is never enabled; one may refuse to be.
    p->enabled = result == 1 && as(id, [&] { return p->entry.enable(); }) == 1;
    if (watcher_.started)
        watcher_.started(id);
    return result;
}

// Compares the signature with those of the other loaded plug-ins; an empty one clashes with none.
// On a clash the newcomer goes and the one already loaded stays.
bool Host::refuseDuplicate(PluginEntry& p)
{
    if (p.signature.empty())
        return false;
    for (const PluginEntry* other : plugins_.all()) {
        if (other->id == p.id || !other->loaded || other->signature != p.signature)
            continue;
        auto where = [](const PluginEntry& e) { return e.file.empty() ? e.label : e.file.u8string(); };
        log_.note(where(p) + " has the signature \"" + p.signature + "\" of " + where(*other) +
                  ", loaded already: refused, stopped and unloaded without being enabled");
        // It made its registrations in XPluginStart and is given its stop to
        // undo them; what it leaves is a fault, as at any unload.
        as(p.id, [&] { p.entry.stop(); });
        // `started` is still false here, so the stop() inside unload returns at once and
        // XPluginStop is not run a second time.
        unload(p.id);
        return true;
    }
    return false;
}

// Follows the SDK's order, XPluginDisable before XPluginStop, and skips the first for a plug-in
// that is not enabled. The flags change after each call returns, so while XPluginDisable runs the
// plug-in still counts as enabled and its datarefs are still served. A second call finds `started`
// false and does nothing.
void Host::stop(XPLMPluginID id)
{
    PluginEntry* p = plugins_.find(id);
    if (p == nullptr || !p->started)
        return;
    if (p->enabled)
        as(id, [&] { p->entry.disable(); });
    p->enabled = false;
    as(id, [&] { p->entry.stop(); });
    p->started = false;
}

bool Host::disable(XPLMPluginID id)
{
    PluginEntry* p = plugins_.find(id);
    if (p == nullptr || !p->started || p->kind == PluginEntry::Kind::StandIn)
        return false;
    if (p->enabled)
        as(id, [&] { p->entry.disable(); });
    p->enabled = false;
    return false;
}

// Returns whether the plug-in is enabled afterwards. One that already is does not get
// XPluginEnable again, and one that answers anything but 1 stays disabled.
bool Host::enable(XPLMPluginID id)
{
    PluginEntry* p = plugins_.find(id);
    if (p == nullptr || !p->started || p->kind == PluginEntry::Kind::StandIn)
        return false;
    if (!p->enabled)
        p->enabled = as(id, [&] { return p->entry.enable(); }) == 1;
    return p->enabled;
}

// Stops the plug-in, reports what it left behind, then cuts the ties and closes the library. A
// second call finds `loaded` false and does nothing. The entry itself stays, so messages can still
// name the plug-in.
void Host::unload(XPLMPluginID id)
{
    PluginEntry* p = plugins_.find(id);
    if (p == nullptr || !p->loaded)
        return;
    // First, because XPluginStop is where a plug-in releases its registrations; counting them any
    // sooner would report faults against a plug-in that cleans up properly.
    stop(id);
    const std::string who = ownerName(id);
    // A flight loop has no name to report, so there is one identical fault for each loop left.
    for (std::size_t n = loops_.liveOf(id).size(); n > 0; --n)
        fault("flight loop still registered after " + who + " was unloaded");
    for (const Dataref* d : datarefs_.liveOf(id))
        fault("dataref " + d->name + " still registered after " + who + " was unloaded");
    for (const Hotkey* k : hotkeys_.liveOf(id))
        fault("hotkey \"" + k->description + "\" still registered after " + who + " was unloaded");
    for (const Commands::Owned& h : commands_.liveOf(id))
        fault("handler of command " + h.command->name + " still registered after " + who + " was unloaded");
    const Menus::Left left = menus_.liveOf(id);
    for (const Menu* m : left.menus)
        fault("menu \"" + m->name + "\" still there after " + who + " was unloaded");
    for (const auto& [menu, item] : left.items)
        fault("item \"" + item->name + "\" of menu \"" + menu->name + "\" still there after " + who +
              " was unloaded");
    // After the faults, since entries marked dead no longer show up as live, and before the
    // library closes, since their callbacks point into its code.
    loops_.markDead(id);
    datarefs_.markDead(id);
    hotkeys_.markDead(id);
    commands_.markDead(id);
    menus_.markDead(id);
    features_.forget(id);
    p->loaded = false;
    p->library.reset();
    // Otherwise callingPlugin() would go on attributing calls made outside a callback to a plug-in
    // that is gone.
    if (lastLoaded_ == id)
        lastLoaded_ = XPLM_NO_PLUGIN_ID;
}

// Swaps a library for a fresh copy of itself under a new id, written to `id` only on success. The
// new plug-in is loaded but not started. If the file cannot be opened, the old one is already
// unloaded and `id` still names it.
bool Host::reload(XPLMPluginID& id, std::string& error)
{
    PluginEntry* p = plugins_.find(id);
    if (p == nullptr || p->kind != PluginEntry::Kind::Library) {
        error = "only a plug-in loaded from a file can be loaded again";
        return false;
    }
    const std::string label = p->label;
    const fs::path file = p->file;
    // Closed before it is opened again: a library still open would only be
    // handed back as it is, its storage and all.
    unload(id);
    std::unique_ptr<PluginLibrary> library = PluginLibrary::open(file.u8string(), error);
    if (!library)
        return false;
    id = plugins_.addLibrary(std::move(library), label, file);
    lastLoaded_ = id;
    return true;
}

// --- driving -------------------------------------------------------------

void Host::runFrames(std::int64_t frames)
{
    // One pass is one frame: key repeats, then the clock, then the due flight loops, then the
    // watcher, which therefore sees the frame's finished state. Repeats are reckoned against the
    // frame that is ending, as the clock has not moved yet.
    for (std::int64_t i = 0; i < frames; ++i) {
        // Input before the frame: the repeats of the keys held now.
        sendDueRepeats();
        const std::vector<std::size_t>& due = loops_.advance();
        const float sinceLastLoop = static_cast<float>(loops_.lastFrameLength());
        for (std::size_t index : due) {
            FlightLoop& loop = loops_.at(index);
            if (loop.fn == nullptr || loop.dead)
                continue;  // removed by an earlier callback of this frame
            // Measured from the loop's registration until its first call. In exact frames at 60 a
            // second, a loop last called in frame 30 and due in frame 90 is told 1.5 - 0.5 = 1
            // second.
            const float sinceLastCall = static_cast<float>(loops_.now() - loop.lastCallTime);
            // Copied, because a callback that registers another loop can make the vector move its
            // entries, after which `loop` must not be used. That is also why reschedule takes the
            // index.
            XPLMFlightLoop_f fn = loop.fn;
            void* refcon = loop.refcon;
            // A depth rather than a flag, so it stays right if callbacks nest. Unregistering a
            // loop or setting its interval while it is above zero is a fault.
            struct InLoop {
                int& depth;
                explicit InLoop(int& d) : depth(d) { ++depth; }
                ~InLoop() { --depth; }
            } inLoop(inFlightLoop_);
            float result =
                as(loop.owner, [&] { return fn(sinceLastCall, sinceLastLoop, loops_.counter(), refcon); });
            loops_.reschedule(index, result);
        }
        if (watcher_.frame)
            watcher_.frame();
    }
}

// Zero or fewer seconds run no frame in either mode.
void Host::runSeconds(double seconds)
{
    if (loops_.timing() == FrameTiming::Exact) {
        // Rounds to the nearest whole frame: at 60 frames a second, 0.52 seconds is 31.2 and runs
        // 31 frames, while 0.005 seconds is 0.3 and runs none.
        runFrames(static_cast<std::int64_t>(seconds * loops_.fps() + 0.5));
        return;
    }
    // Until at least that much time has passed, as a pilot waiting that
    // long sees the frame that began once it had.
    const double end = loops_.now() + seconds;
    // The count depends on the lengths drawn. At 60 frames a second, with each within a tenth of
    // 1/60, 0.1 seconds takes six or seven frames.
    while (loops_.now() < end)
        runFrames(1);
}

// Sends one key message to the bindings that match the key and flags, and returns their
// descriptions, which the key methods store in the stroke.
std::vector<std::string> Host::sendKeyMessage(unsigned char key, XPLMKeyFlags flags)
{
    struct Call {
        XPLMHotKey_f callback;
        void* refcon;
        int owner;
    };
    // A callback may register or release bindings: the message goes to
    // those that matched when it came.
    std::vector<Call> calls;
    std::vector<std::string> called;
    for (const Hotkey* k : hotkeys_.matching(key, flags)) {
        calls.push_back({k->callback, k->refcon, k->owner});
        called.push_back(k->description);
    }
    for (const Call& c : calls)
        as(c.owner, [&] { c.callback(c.refcon); });
    return called;
}

// repeatsDueBy gives the total due since the press and `repeats` how many were sent, so the
// difference goes out now: with 2 sent and 4 due, two messages follow. They carry the stroke's
// modifiers without the down or up flag.
void Host::sendDueRepeats()
{
    // By index: a binding's callback may press or release keys.
    for (std::size_t i = 0; i < keyboard_.held().size(); ++i) {
        KeyStroke& s = keyboard_.held()[i];
        const std::int64_t due = s.repeatsDueBy(loops_.frame(), loops_.fps());
        // Copied because the callbacks may change the list of held keys, which can leave `s`
        // dangling.
        const unsigned char key = s.key;
        const XPLMKeyFlags modifiers = s.modifiers;
        for (std::int64_t n = s.repeats; n < due; ++n) {
            const std::vector<std::string> called = sendKeyMessage(key, modifiers);
            // The stroke is gone or another has taken its place, so the count cannot be credited.
            // The other keys' repeats are picked up at the next frame.
            if (i >= keyboard_.held().size() || keyboard_.held()[i].key != key)
                return;
            KeyStroke& now = keyboard_.held()[i];
            ++now.repeats;
            now.repeatCalls += static_cast<std::int64_t>(called.size());
            // repeatCalls counts each call while `repeated` names each binding once: two repeats
            // reaching the same binding give 2 calls and one name.
            for (const std::string& d : called)
                if (std::find(now.repeated.begin(), now.repeated.end(), d) == now.repeated.end())
                    now.repeated.push_back(d);
        }
    }
}

void Host::keyDown(unsigned char key, XPLMKeyFlags modifiers)
{
    // What kind of message this is gets decided here and in keyUp, so such flags in the caller's
    // value are dropped before the modifiers are used.
    modifiers &= ~kKeyMessageFlags;
    if (keyboard_.press(key, modifiers, loops_.frame(), loops_.now()) == nullptr)
        return;
    std::vector<std::string> called = sendKeyMessage(key, modifiers | xplm_DownFlag);
    // Searched for afresh instead of keeping the pointer press() returned, since a callback may
    // have changed the held keys. If the key was released meanwhile, nothing is stored.
    for (KeyStroke& s : keyboard_.held())
        if (s.key == key)
            s.down = std::move(called);
}

// Releasing a key that is not held sends no message, does not tell the watcher and returns an
// empty stroke. Otherwise the key is released before the up message goes out, so callbacks no
// longer find it held.
KeyStroke Host::keyUp(unsigned char key)
{
    KeyStroke s;
    if (!keyboard_.release(key, s))
        return s;
    s.up = sendKeyMessage(key, s.modifiers | xplm_UpFlag);
    s.upTime = loops_.now();
    s.released = true;
    if (watcher_.key)
        watcher_.key(s);
    return s;
}

// The frame in between lets the flight loops due in it run after the down message and before the
// up message.
KeyStroke Host::tap(unsigned char key, XPLMKeyFlags modifiers)
{
    keyDown(key, modifiers);
    runFrames(1);
    return keyUp(key);
}

KeyStroke Host::holdKey(unsigned char key, XPLMKeyFlags modifiers, double seconds)
{
    keyDown(key, modifiers);
    const auto before = loops_.frame();
    runSeconds(seconds);
    // A short hold can round to no frame at all in exact timing; a press still lasts at least one,
    // as in tap().
    if (loops_.frame() == before)
        runFrames(1);
    return keyUp(key);
}

// Sends one phase to the command's handlers in turn until one returns 0, which keeps it from those
// after it. The result counts the handlers called, including the one that stopped it.
int Host::commandPhase(XPLMCommandRef command, XPLMCommandPhase phase)
{
    int called = 0;
    // A handler may register or remove handlers; indexes stay valid, and
    // one removed before its turn is not called.
    for (std::size_t index : commands_.callingOrder(command)) {
        // Looked up on every pass, and the handler copied, because the handler called before may
        // have changed the command's list.
        const Command* c = commands_.byRef(command);
        const CommandHandler h = c->handlers[index];
        if (!h.live || h.dead)
            continue;
        ++called;
        if (as(h.owner, [&] { return h.callback(command, phase, h.refcon); }) == 0)
            break;
    }
    // Continue is left out, as holdCommand sends it once a frame and it would swamp the begin and
    // end.
    if (watcher_.command && phase != xplm_CommandContinue)
        watcher_.command(command, phase, called);
    return called;
}

// For 3 frames the order is begin, frame, continue, frame, continue, frame, end. A count of 1 or
// less still runs one frame. The result is the number of handlers that the begin phase reached.
int Host::holdCommand(XPLMCommandRef command, std::int64_t frames)
{
    const int called = commandPhase(command, xplm_CommandBegin);
    runFrames(1);
    for (std::int64_t f = 1; f < frames; ++f) {
        commandPhase(command, xplm_CommandContinue);
        runFrames(1);
    }
    commandPhase(command, xplm_CommandEnd);
    return called;
}

bool Host::click(const std::string& path, std::string& error)
{
    const std::optional<Menus::Found> found = menus_.itemAt(path, error);
    if (!found)
        return false;
    // The handler may change the menus; take what the call needs first.
    const XPLMMenuHandler_f handler = found->menu->handler;
    void* const menuRef = found->menu->ref;
    void* const itemRef = found->item->ref;
    const int owner = found->menu->owner;
    if (handler != nullptr)
        as(owner, [&] { handler(menuRef, itemRef); });
    // Told even if the menu has no handler: the result says that the item was found, not that code
    // ran.
    if (watcher_.click)
        watcher_.click(path);
    return true;
}

// No value means that the name is not registered or has no int reader, a difference getDatai
// cannot express, as it returns 0 for each failure.
std::optional<int> Host::readInt(const std::string& name)
{
    const Dataref* d = datarefs_.find(name);
    if (d == nullptr || d->readInt == nullptr)
        return std::nullopt;
    // A plug-in the pilot has disabled serves no reads, and an int read of
    // a dataref that is no int is not converted: they read 0.
    if (ownerDisabled(*d) || (d->types & xplmType_Int) == 0)
        return 0;
    XPLMGetDatai_f read = d->readInt;
    void* refcon = d->readRefcon;
    return as(d->owner, [&] { return read(refcon); });
}

void Host::sendMessage(XPLMPluginID from, XPLMPluginID to, int message, void* param)
{
    PluginEntry* p = plugins_.find(to);
    if (p == nullptr || !p->loaded)
        return;
    if (p->kind == PluginEntry::Kind::StandIn) {
        ReceivedMessage m;
        m.from = from;
        m.message = message;
        m.param = param;
        // The stand-ins take dataref names; a name is far shorter than this.
        if (param != nullptr)
            m.text.assign(static_cast<const char*>(param), strnlen(static_cast<const char*>(param), 4096));
        p->received.push_back(std::move(m));
        return;
    }
    // Only an enabled plug-in receives messages.
    if (p->enabled)
        as(to, [&] { p->entry.receiveMessage(from, message, param); });
}

void Host::broadcast(int message, void* param)
{
    // Ids are gathered before the first message because a handler may change the list of plug-ins.
    // sendMessage looks each one up again and drops those unloaded in the meantime.
    std::vector<XPLMPluginID> ids;
    for (const PluginEntry* p : plugins_.all())
        if (p->id != XPLM_PLUGIN_XPLANE && p->loaded)
            ids.push_back(p->id);
    // A plug-in a message handler unloads or loads is gone, or new, for
    // the next message only.
    for (XPLMPluginID id : ids)
        sendMessage(XPLM_PLUGIN_XPLANE, id, message, param);
}

void Host::newFlight()
{
    // The parameter is the aircraft's index, carried in the pointer.
    broadcast(XPLM_MSG_PLANE_LOADED, reinterpret_cast<void*>(std::intptr_t{XPLM_USER_AIRCRAFT}));
    broadcast(XPLM_MSG_AIRPORT_LOADED, nullptr);
}

void Host::changeAircraft()
{
    // Goes out first, so plug-ins can let go of the old aircraft before newFlight announces the
    // next one.
    broadcast(XPLM_MSG_PLANE_UNLOADED, reinterpret_cast<void*>(std::intptr_t{XPLM_USER_AIRCRAFT}));
    newFlight();
}

// --- inspecting ----------------------------------------------------------

Registrations Host::registrationsOf(XPLMPluginID id) const
{
    // Draws on the same lists that unload() turns into faults, so what is counted here after a
    // plug-in's own clean-up is what unloading it would report.
    Registrations r;
    r.flightLoops = loops_.liveOf(id).size();
    r.datarefs = datarefs_.liveOf(id).size();
    r.hotkeys = hotkeys_.liveOf(id).size();
    r.commandHandlers = commands_.liveOf(id).size();
    const Menus::Left left = menus_.liveOf(id);
    r.menus = left.menus.size();
    r.menuItems = left.items.size();
    return r;
}

// --- what the SDK entry points reach -------------------------------------

std::string Host::pathFor(XPLMPluginID plugin, const fs::path& path, bool folder) const
{
    // Decided per plug-in: two of them can be given the same file in different forms at the same
    // time. hfsPaths matters only to one that has not enabled native paths.
    return features_.enabled(plugin, kNativePathsFeature) ? nativePath(path, folder)
                                                          : legacyPath(path, folder, options_.hfsPaths);
}

std::string Host::systemPathFor(XPLMPluginID plugin) const
{
    // A path set in the options is passed on as it stands, whatever form the plug-in asked for.
    if (options_.systemPath)
        return *options_.systemPath;
    return pathFor(plugin, rootPath_, true);
}

void Host::getSystemPath(char* out) const
{
    // Callers provide 512 bytes. A longer root is cut there rather than
    // written past their buffer, and then fills it with no NUL: a plug-in
    // cannot count on one.
    const std::string path = systemPathFor(callingPlugin());
    // A path of 511 characters is copied with its NUL, 512 bytes in all.
    std::memcpy(out, path.c_str(), std::min(path.size() + 1, std::size_t{512}));
}

void Host::enableFeature(const char* name, bool on)
{
    if (name == nullptr || !features_.enable(callingPlugin(), name, on))
        log_.note(ownerName(callingPlugin()) +
                  " enabled a feature the host does not have: " + (name != nullptr ? name : "(none)"));
}

void Host::getPluginInfo(XPLMPluginID id, char* outName, char* outFilePath, char* outSignature,
                         char* outDescription)
{
    const PluginEntry* p = plugins_.find(id);
    if (p == nullptr) {
        log_.note(ownerName(callingPlugin()) + " asked about plug-in " + std::to_string(id) +
                  ", which does not exist");
        // The caller's buffers are left as they were.
        return;
    }
    // Each buffer is the SDK's 256 bytes; a longer text is cut there.
    auto put = [](char* out, const std::string& text) {
        if (out != nullptr)
            std::snprintf(out, 256, "%s", text.c_str());
    };
    put(outName, p->name);
    // A library's file in the form the asking plug-in is told the root in.
    put(outFilePath, p->file.empty() ? std::string() : pathFor(callingPlugin(), p->file, false));
    put(outSignature, p->signature);
    put(outDescription, p->description);
}

XPLMDataRef Host::registerDataAccessor(Dataref ref)
{
    record("XPLMRegisterDataAccessor " + ref.name);
    ref.owner = callingPlugin();
    // Looked up before the new entry is added, or it could find itself. A name already taken is
    // only noted; the new dataref is added all the same.
    if (const Dataref* taken = datarefs_.find(ref.name))
        log_.note("dataref " + ref.name + " registered by " + ownerName(ref.owner) +
                  " is already registered by " + ownerName(taken->owner));
    return datarefs_.add(std::move(ref));
}

// True only between a start and the matching stop while the plug-in is not enabled. During
// XPluginStart `started` is not yet set, so datarefs registered there can be read at once.
bool Host::ownerDisabled(const Dataref& d) const
{
    const PluginEntry* p = plugins_.find(d.owner);
    return p != nullptr && p->started && !p->enabled;
}

// Checked anew at each read: a handle kept while its owner is disabled yields nothing, and works
// again once the owner is enabled.
const Dataref* Host::served(XPLMDataRef handle) const
{
    const Dataref* d = datarefs_.byHandle(handle);
    if (d == nullptr || !d->live || d->dead || ownerDisabled(*d))
        return nullptr;
    return d;
}

// Null while the owner is disabled, even though the dataref is still registered, so a caller may
// have to ask again later.
XPLMDataRef Host::findDataRef(const char* name)
{
    const Dataref* d = datarefs_.find(name);
    if (d == nullptr || ownerDisabled(*d))
        return nullptr;
    return datarefs_.handleOf(d);
}

XPLMDataTypeID Host::dataRefTypes(XPLMDataRef handle) const
{
    const Dataref* d = served(handle);
    return d != nullptr ? d->types : xplmType_Unknown;
}

int Host::getDatai(XPLMDataRef handle)
{
    const Dataref* d = served(handle);
    if (d == nullptr || (d->types & xplmType_Int) == 0 || d->readInt == nullptr)
        return 0;
    // Copied before the call, as the reader may itself register or release datarefs and so disturb
    // the entry.
    XPLMGetDatai_f read = d->readInt;
    void* refcon = d->readRefcon;
    return as(d->owner, [&] { return read(refcon); });
}

float Host::getDataf(XPLMDataRef handle)
{
    const Dataref* d = served(handle);
    if (d == nullptr || (d->types & xplmType_Float) == 0 || d->readFloat == nullptr)
        return 0.0f;
    XPLMGetDataf_f read = d->readFloat;
    void* refcon = d->readRefcon;
    return as(d->owner, [&] { return read(refcon); });
}

void Host::unregisterDataAccessor(XPLMDataRef handle)
{
    // The name is fetched before the removal so that the record can carry it; an unknown handle is
    // recorded without one.
    const Dataref* d = datarefs_.byHandle(handle);
    record("XPLMUnregisterDataAccessor" + (d != nullptr ? " " + d->name : std::string()));
    if (!datarefs_.remove(handle))
        log_.note(ownerName(callingPlugin()) + " unregistered a dataref that is not registered");
}

void Host::registerFlightLoop(XPLMFlightLoop_f fn, float interval, void* refcon)
{
    record("XPLMRegisterFlightLoopCallback");
    if (fn == nullptr)
        return;
    loops_.add(callingPlugin(), fn, interval, refcon);
}

void Host::unregisterFlightLoop(XPLMFlightLoop_f fn, void* refcon)
{
    record("XPLMUnregisterFlightLoopCallback");
    // "Do NOT call it from your callback."
    if (inFlightLoop_ > 0)
        fault(ownerName(callingPlugin()) +
              " called XPLMUnregisterFlightLoopCallback from a flight-loop callback");
    // Carried out even after the fault above, which only reports the misuse.
    if (!loops_.remove(fn, refcon))
        log_.note(ownerName(callingPlugin()) + " unregistered a flight loop that is not registered");
}

void Host::setFlightLoopInterval(XPLMFlightLoop_f fn, float interval, int relativeToNow, void* refcon)
{
    record("XPLMSetFlightLoopCallbackInterval");
    // "Do NOT call it from your callback."
    if (inFlightLoop_ > 0)
        fault(ownerName(callingPlugin()) +
              " called XPLMSetFlightLoopCallbackInterval from a flight-loop callback");
    if (!loops_.setInterval(fn, refcon, interval, relativeToNow != 0))
        log_.note(ownerName(callingPlugin()) + " set the interval of a flight loop that is not registered");
}

XPLMHotKeyID Host::registerHotKey(unsigned char key, XPLMKeyFlags flags, const char* description,
                                  XPLMHotKey_f callback, void* refcon)
{
    record(std::string("XPLMRegisterHotKey ") + (description != nullptr ? description : ""));
    Hotkey k;
    k.key = key;
    k.flags = flags;
    k.description = description != nullptr ? description : "";
    k.callback = callback;
    k.refcon = refcon;
    k.owner = callingPlugin();
    return hotkeys_.add(std::move(k));
}

void Host::unregisterHotKey(XPLMHotKeyID id)
{
    const Hotkey* k = hotkeys_.byId(id);
    record("XPLMUnregisterHotKey" + (k != nullptr ? " " + k->description : std::string()));
    // "You can only unregister your own hot keys."
    if (k != nullptr && k->owner != callingPlugin()) {
        fault(ownerName(callingPlugin()) + " unregistered hotkey \"" + k->description + "\" of " +
              ownerName(k->owner));
        return;
    }
    if (!hotkeys_.remove(id))
        log_.note(ownerName(callingPlugin()) + " unregistered a hotkey that is not registered");
}

void Host::getHotKeyInfo(XPLMHotKeyID id, char* outKey, XPLMKeyFlags* outFlags, char* outDescription,
                         XPLMPluginID* outPlugin)
{
    const Hotkey* k = hotkeys_.byId(id);
    if (k == nullptr) {
        log_.note(ownerName(callingPlugin()) + " asked about a hotkey that is not registered");
        // The outputs are left untouched, so the caller must not read them unless it set them
        // beforehand. For a known hotkey, any output pointer may be null to skip that value.
        return;
    }
    if (outKey != nullptr)
        *outKey = static_cast<char>(k->key);
    if (outFlags != nullptr)
        *outFlags = k->flags;
    // The simulator asks for a 512-byte description buffer.
    if (outDescription != nullptr)
        std::snprintf(outDescription, 512, "%s", k->description.c_str());
    if (outPlugin != nullptr)
        *outPlugin = k->owner;
}

XPLMCommandRef Host::createCommand(const char* name, const char* description)
{
    record(std::string("XPLMCreateCommand ") + (name != nullptr ? name : ""));
    // A null name is refused, while a null description merely becomes an empty one.
    if (name == nullptr) {
        log_.note(ownerName(callingPlugin()) + " created a command with no name");
        return nullptr;
    }
    return commands_.create(name, description != nullptr ? description : "", callingPlugin());
}

void Host::registerCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler, int before,
                                  void* refcon)
{
    const Command* c = commands_.byRef(command);
    record("XPLMRegisterCommandHandler" + (c != nullptr ? " " + c->name : std::string()));
    if (handler == nullptr) {
        log_.note(ownerName(callingPlugin()) + " registered a command handler with no function");
        return;
    }
    CommandHandler h;
    h.callback = handler;
    // Reduced to true or false here and in unregisterCommandHandler, so a handler registered with
    // 1 is also found when it is released with 5.
    h.before = before != 0;
    h.refcon = refcon;
    h.owner = callingPlugin();
    if (!commands_.addHandler(command, h))
        log_.note(ownerName(callingPlugin()) + " registered a handler for a command that does not exist");
}

void Host::unregisterCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler, int before,
                                    void* refcon)
{
    const Command* c = commands_.byRef(command);
    record("XPLMUnregisterCommandHandler" + (c != nullptr ? " " + c->name : std::string()));
    // Command, function, side and refcon are all passed on, as one function may be registered
    // several times with different ones.
    if (!commands_.removeHandler(command, handler, before != 0, refcon))
        log_.note(ownerName(callingPlugin()) + " unregistered a command handler that is not registered");
}

XPLMMenuID Host::createMenu(const char* name, XPLMMenuID parent, int parentItem, XPLMMenuHandler_f handler,
                            void* menuRef)
{
    const std::string text = name != nullptr ? name : "";
    record("XPLMCreateMenu " + text);
    // Filled in by create() with the reason for a refusal; it completes the sentence in the log.
    std::string why;
    XPLMMenuID id = menus_.create(text, parent, parentItem, handler, menuRef, callingPlugin(), why);
    if (id == nullptr)
        log_.note(ownerName(callingPlugin()) + " created menu \"" + text + "\" on " + why);
    return id;
}

void Host::destroyMenu(XPLMMenuID id)
{
    record("XPLMDestroyMenu " + menuName(id));
    const Menu* m = menus_.byId(id);
    // Only a menu's creator may destroy it; for anyone else the call is noted and the menu stays.
    if (m != nullptr && m->owner != callingPlugin()) {
        log_.note(ownerName(callingPlugin()) + " destroyed menu \"" + m->name +
                  "\", which it did not create");
        return;
    }
    if (!menus_.destroy(id))
        log_.note(ownerName(callingPlugin()) + " destroyed a menu that does not exist");
}

int Host::appendMenuItem(XPLMMenuID menu, const char* name, void* itemRef)
{
    const std::string text = name != nullptr ? name : "";
    record("XPLMAppendMenuItem " + menuName(menu) + " " + text);
    // A negative index means that the menu does not exist; it is returned to the plug-in as it is.
    const int index = menus_.append(menu, text, itemRef, callingPlugin());
    if (index < 0)
        log_.note(ownerName(callingPlugin()) + " appended item \"" + text +
                  "\" to a menu that does not exist");
    return index;
}

void Host::removeMenuItem(XPLMMenuID menu, int index)
{
    record("XPLMRemoveMenuItem " + menuName(menu) + " " + std::to_string(index));
    // The caller's id goes along so that a plug-in can remove only items it appended itself;
    // otherwise the attempt is just noted.
    if (!menus_.remove(menu, index, callingPlugin()))
        log_.note(ownerName(callingPlugin()) + " removed item " + std::to_string(index) + " of menu " +
                  menuName(menu) + ", which it has not appended");
}

}  // namespace zsim
