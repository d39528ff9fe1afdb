// The simulated host: the clock, the registries and the log the SDK calls
// reach, and the lifecycle the simulator gives a plug-in.
//
// One Host is current at a time; the SDK entry points the plug-in imports
// forward to it. Every call into a plug-in runs "as" that plug-in, so each
// registration knows its owner, and what a plug-in leaves registered when it
// is unloaded is reported as a fault and never called again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/Commands.h"
#include "sim/Datarefs.h"
#include "sim/Features.h"
#include "sim/FlightLoops.h"
#include "sim/Hotkeys.h"
#include "sim/Log.h"
#include "sim/Menus.h"
#include "sim/Plugins.h"
#include "sim/SdkVersions.h"

namespace zsim {

// Names of the plug-ins whose stand-ins the host can load.
extern const char* const kDataRefEditorSignature;
extern const char* const kDataRefToolSignature;

// Whether this build's host hands a plug-in without native paths its root
// as a Mac's colon-separated path (the Mac forms' builds): HostOptions'
// default, decided in Host.cpp alone so that no other file compiles
// differently for it.
bool hfsPathsByDefault();

struct HostOptions {
    std::string root;  // UTF-8; empty: a fresh temporary folder, removed at the end
    int fps = 60;
    // Frames as the simulator's, each a little longer or shorter than
    // 1/fps, from this seed; or, for a transcript that wants round
    // figures, every frame exactly 1/fps long.
    FrameTiming frames = FrameTiming::Varying;
    std::uint64_t frameSeed = kDefaultFrameSeed;
    bool dataRefEditor = true;
    bool dataRefTool = true;
    // The process's C locale while plug-in code runs ("de_DE.UTF-8",
    // "German_Germany.1252"), as a simulator or another plug-in may set it;
    // empty: left alone. The host's own reading and printing keep the
    // locale the program runs in.
    std::string locale;
    // The simulator's SDK: it offers only the calls of that version and
    // older (SdkVersions.def), leaving the rest unbound.
    SdkVersion sdk = SdkVersion::v400;
    // Offer the native-paths feature, as every current simulator does; an
    // older one names its files only in its own older form. A simulator
    // before SDK 2.1 has no such feature, whatever this says.
    bool nativePaths = true;
    // To a plug-in without native paths, hand the root out as a Mac's
    // colon-separated path ("Macintosh HD:tmp:x:"). On Windows such a
    // plug-in gets it in the ANSI code page with backslashes.
    bool hfsPaths = hfsPathsByDefault();
    // The exact text XPLMGetSystemPath hands out, instead of the root in the
    // host's manner: for trying a plug-in against roots this machine cannot
    // make (another system's, or longer than a path may be).
    std::optional<std::string> systemPath;
    // Keep the record of registering and releasing calls (calls()), which
    // the tests of start-up's and stop's order read; a long session of the
    // tools, reload after reload, has no use for it.
    bool recordCalls = true;
};

// How the name of a root the host makes for itself starts, in the
// system's temporary folder: "zelvane-sim-PID-", the process's id.
std::string temporaryRootPrefix();
// A new folder so named, as a host makes its root; throws
// std::filesystem::filesystem_error when it cannot be made.
std::filesystem::path makeTemporaryRoot();

// Whether the C library has the locale `name` (as HostOptions::locale
// takes it).
bool localeAvailable(const std::string& name);

struct Registrations {
    std::size_t flightLoops = 0, datarefs = 0, hotkeys = 0, commandHandlers = 0;
    // Menus it created, and its items in menus it did not create.
    std::size_t menus = 0, menuItems = 0;
    std::size_t total() const
    {
        return flightLoops + datarefs + hotkeys + commandHandlers + menus + menuItems;
    }
};

// One SDK call that registers, releases or reschedules something, as the
// plug-in made it: "XPLMCreateMenu Zelvane", "XPLMUnregisterHotKey 03",
// "XPLMSetFlightLoopCallbackInterval".
struct SdkCall {
    XPLMPluginID plugin = XPLM_NO_PLUGIN_ID;
    std::string text;
};

class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* current();
    // The current host, when its SDK has `call` (an SDK function's name);
    // else null, the call reported as a fault: the simulator would have
    // left it unbound.
    static Host* serving(const char* call);

    // --- lifecycle ---------------------------------------------------
    // XPLM_NO_PLUGIN_ID with the loader's reason when it cannot be loaded.
    XPLMPluginID load(const std::string& path, std::string& error);
    // A plug-in linked into this program, driven through its entry points;
    // given a `file`, the host names that as the plug-in's own file, as if
    // it had been loaded from there.
    XPLMPluginID loadLinked(const PluginEntryPoints& entry, const std::string& label,
                            const std::string& file = {});
    XPLMPluginID loadStandIn(const std::string& label, const std::string& signature);
    // XPluginStart, then, when that returns 1, XPluginEnable: the plug-in
    // is enabled when that returns 1 too, and else stays started but
    // disabled. Returns XPluginStart's result. A plug-in whose signature
    // another loaded plug-in has is refused: logged, given XPluginStop,
    // unloaded, never enabled; 0.
    int start(XPLMPluginID id);
    // XPluginDisable when enabled, then XPluginStop.
    void stop(XPLMPluginID id);
    // The pilot's plug-in manager: disables a started, enabled plug-in
    // (XPluginDisable) or enables a started, disabled one (XPluginEnable,
    // which may refuse with 0); it stays loaded and started. While it is
    // disabled it is sent no messages and its datarefs read 0. Each returns
    // whether the plug-in is enabled afterwards.
    bool disable(XPLMPluginID id);
    bool enable(XPLMPluginID id);
    // Stops it if started, then reports whatever it left registered.
    void unload(XPLMPluginID id);
    // Loads a plug-in library afresh from its file, as the simulator loads a
    // plug-in for each start (it calls XPluginStart once a load): unloads it
    // as above, then opens the file again, so its static storage starts
    // anew and it has no feature enabled. Like the simulator's, the new load
    // may have another id: it always has, and `id` is set to it. False,
    // with the loader's reason and the plug-in left unloaded under `id`,
    // when the file cannot be loaded now or the plug-in is no library.
    bool reload(XPLMPluginID& id, std::string& error);

    // --- driving -----------------------------------------------------
    void runFrames(std::int64_t frames);
    // Runs frames until at least `seconds` have passed (in exact frames,
    // the nearest whole number of frames).
    void runSeconds(double seconds);
    // Keys as the simulator sends them: the down message (the modifiers
    // and xplm_DownFlag) when the key goes down, a repeat (the modifiers
    // alone) at the start of every frame one is due while it is held, the
    // up message (the modifiers and xplm_UpFlag) when it comes up. Each
    // message calls every binding of exactly that key and those flags. A
    // key already down does not go down again; `modifiers` lose any down
    // or up bit.
    void keyDown(unsigned char key, XPLMKeyFlags modifiers);
    // The whole stroke, from its down message; an empty one, no message
    // sent, for a key that is not down.
    KeyStroke keyUp(unsigned char key);
    // A tap: down, a frame, up; no repeat.
    KeyStroke tap(unsigned char key, XPLMKeyFlags modifiers = 0);
    // Held for `seconds` as runSeconds counts them (at least a frame):
    // down, the frames with their repeats, up.
    KeyStroke holdKey(unsigned char key, XPLMKeyFlags modifiers, double seconds);
    // Calls the command's handlers for one phase, in calling order, until
    // one returns 0; returns how many were called.
    int commandPhase(XPLMCommandRef command, XPLMCommandPhase phase);
    // Holds the command down for `frames` frames (at least one): begin, a
    // frame, then continue and a frame for each further frame, then end.
    // Returns how many handlers the begin phase called.
    int holdCommand(XPLMCommandRef command, std::int64_t frames);
    // Clicks the menu item at `path`: a menu in the menu bar ("Plugins"), then
    // an item name for each level, separated by "/". Calls the handler of the
    // menu holding the item; false, with the reason in `error`, when the
    // path leads to no item that can be clicked.
    bool click(const std::string& path, std::string& error);
    std::optional<int> readInt(const std::string& name);
    void sendMessage(XPLMPluginID from, XPLMPluginID to, int message, void* param);
    // The simulator's messages to every plug-in that receives messages, in
    // id order: a new flight with the pilot's aircraft
    // (XPLM_MSG_PLANE_LOADED 0, then XPLM_MSG_AIRPORT_LOADED), and a change
    // of the pilot's aircraft (XPLM_MSG_PLANE_UNLOADED 0, then a new
    // flight's). Plug-ins stay loaded and started through both, as global
    // plug-ins do.
    void newFlight();
    void changeAircraft();

    // A tool watching the session: told after every frame, after a plug-in
    // has started (with its id, new at each load), after every key's up
    // message with the whole stroke, after a command's begin and end phases
    // with the number of handlers called, and after a click on a menu item
    // with its path.
    struct Watcher {
        std::function<void()> frame;
        std::function<void(XPLMPluginID plugin)> started;
        std::function<void(const KeyStroke& stroke)> key;
        std::function<void(XPLMCommandRef command, XPLMCommandPhase phase, int handlers)> command;
        std::function<void(const std::string& path)> click;
    };
    void watch(Watcher watcher) { watcher_ = std::move(watcher); }
    // The watcher set, so that a second tool can watch beside it.
    const Watcher& watching() const { return watcher_; }

    // --- inspecting --------------------------------------------------
    Registrations registrationsOf(XPLMPluginID id) const;
    const std::vector<std::string>& faults() const { return faults_; }
    // Every registering, releasing and rescheduling call made so far, in order.
    const std::vector<SdkCall>& calls() const { return calls_; }
    // How many calls into plug-in code the host has made so far (callbacks,
    // entry points, reads through accessors): unchanged, no plug-in code
    // has run, so nothing it publishes can have changed.
    std::uint64_t callsIntoPlugins() const { return callsIntoPlugins_; }
    void clearCalls() { calls_.clear(); }
    // The root folder, ending in the system's separator: as UTF-8 text, and
    // as the path to reach its files by (on Windows the text alone would be
    // read in the ANSI code page).
    const std::string& root() const { return root_; }
    const std::filesystem::path& rootPath() const { return rootPath_; }
    // What XPLMGetSystemPath tells that plug-in, in the form its features ask for.
    std::string systemPathFor(XPLMPluginID plugin) const;
    double now() const { return loops_.now(); }

    Log& log() { return log_; }
    FlightLoops& loops() { return loops_; }
    Datarefs& datarefs() { return datarefs_; }
    Hotkeys& hotkeys() { return hotkeys_; }
    Commands& commands() { return commands_; }
    Features& features() { return features_; }
    Menus& menus() { return menus_; }
    Plugins& plugins() { return plugins_; }

    // --- what the SDK entry points reach -----------------------------
    XPLMPluginID callingPlugin() const;
    void getSystemPath(char* out) const;
    void getPluginInfo(XPLMPluginID id, char* outName, char* outFilePath, char* outSignature,
                       char* outDescription);
    XPLMDataRef registerDataAccessor(Dataref ref);
    void unregisterDataAccessor(XPLMDataRef handle);
    // Another plug-in's reads: no dataref of a disabled plug-in is found or
    // read, and a read of a type the dataref lacks is 0, never converted.
    XPLMDataRef findDataRef(const char* name);
    XPLMDataTypeID dataRefTypes(XPLMDataRef handle) const;
    int getDatai(XPLMDataRef handle);
    float getDataf(XPLMDataRef handle);
    void registerFlightLoop(XPLMFlightLoop_f fn, float interval, void* refcon);
    void unregisterFlightLoop(XPLMFlightLoop_f fn, void* refcon);
    void setFlightLoopInterval(XPLMFlightLoop_f fn, float interval, int relativeToNow, void* refcon);
    XPLMHotKeyID registerHotKey(unsigned char key, XPLMKeyFlags flags, const char* description,
                                XPLMHotKey_f callback, void* refcon);
    void unregisterHotKey(XPLMHotKeyID id);
    void getHotKeyInfo(XPLMHotKeyID id, char* outKey, XPLMKeyFlags* outFlags, char* outDescription,
                       XPLMPluginID* outPlugin);
    XPLMCommandRef createCommand(const char* name, const char* description);
    void registerCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler, int before,
                                void* refcon);
    void unregisterCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler, int before,
                                  void* refcon);
    void enableFeature(const char* name, bool on);
    XPLMMenuID findPluginsMenu() const { return menus_.plugins(); }
    XPLMMenuID createMenu(const char* name, XPLMMenuID parent, int parentItem, XPLMMenuHandler_f handler,
                          void* menuRef);
    void destroyMenu(XPLMMenuID id);
    int appendMenuItem(XPLMMenuID menu, const char* name, void* itemRef);
    void removeMenuItem(XPLMMenuID menu, int index);

private:
    // Runs f with `id` as the plug-in making SDK calls.
    template <typename F>
    auto as(XPLMPluginID id, F&& f);
    std::string ownerName(XPLMPluginID id) const;
    void broadcast(int message, void* param);
    // A live dataref whose plug-in serves reads now; null for none.
    const Dataref* served(XPLMDataRef handle) const;
    bool ownerDisabled(const Dataref& d) const;
    void fault(const std::string& what);
    void record(const std::string& call);
    // Refuses the plug-in just started when another loaded one has its
    // signature (signatures are unique); whether it did.
    bool refuseDuplicate(PluginEntry& p);
    // One message of a key's series to the bindings of (key, flags); the
    // descriptions of those it called.
    std::vector<std::string> sendKeyMessage(unsigned char key, XPLMKeyFlags flags);
    void sendDueRepeats();
    std::string menuName(XPLMMenuID id) const;
    // `path` as that plug-in is told paths: native (UTF-8, "/") once it has
    // enabled native paths, else in the system's older form (on Windows the
    // ANSI code page with backslashes, in the Mac manner the colon form);
    // a folder ends in its separator.
    std::string pathFor(XPLMPluginID plugin, const std::filesystem::path& path, bool folder) const;

    HostOptions options_;
    std::filesystem::path rootPath_;
    std::string root_;
    bool ownsRoot_ = false;
    Log log_;
    FlightLoops loops_;
    Datarefs datarefs_;
    Hotkeys hotkeys_;
    Keyboard keyboard_;
    Commands commands_;
    Features features_;
    Menus menus_;
    Plugins plugins_;
    XPLMPluginID calling_ = XPLM_NO_PLUGIN_ID;
    XPLMPluginID lastLoaded_ = XPLM_NO_PLUGIN_ID;
    std::vector<std::string> faults_;
    std::vector<SdkCall> calls_;
    std::uint64_t callsIntoPlugins_ = 0;
    int inFlightLoop_ = 0;  // flight-loop callbacks running now
    Watcher watcher_;
};

}  // namespace zsim
