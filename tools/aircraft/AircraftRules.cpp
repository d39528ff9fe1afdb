// The aircraft's names judged against the plug-in's: a name it does not
// publish, an animation keyed to values the dataref never takes, a handle
// that writes a read-only dataref, and each part's animation, handles,
// interval and hotkey taken together.
#include "tools/aircraft/Aircraft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/script/ReportText.h"
#include "tools/session/Session.h"
#include "tools/session/Suggest.h"

namespace zsim {

namespace {

// Keyed values or a range within about -1..1 were written as a ratio of
// the run: no animation of 99 steps moves within one or two of them.
constexpr double kAboutOne = 1.5;

std::string numberText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A linear search keeps the items in the order they were first met, which is the order both
// reports list them in.
void addOnce(std::vector<std::string>& list, const std::string& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

std::string joined(const std::vector<std::string>& items, const char* between = ", ")
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? between : "") + items[i];
    return out;
}

// Built once per report, then fed each reference, then asked for parts(). That order matters:
// parts() reads the animatedBy and handles lists that reference() fills. It keeps references to
// the names and the report and pointers into the scan's references, so all of these must stay in
// place while it lives.
class Judge {
public:
    // Turns the name lists into lookups. A part is known by its index, which is the same in
    // names.datarefs, names.commands and the report's parts.
    Judge(const PluginNames& names, AircraftReport& report) : names_(names), r_(report)
    {
        for (std::size_t part = 0; part < names.datarefs.size(); ++part) {
            datarefPart_[names.datarefs[part]] = part;
            allNames_.push_back(names.datarefs[part]);
        }
        for (std::size_t part = 0; part < names.commands.size(); ++part)
            for (const std::string& c : names.commands[part]) {
                commandPart_[c] = int(part);
                commandNames_.push_back(c);
            }
        for (const std::string& c : names.otherCommands) {
            // -1 marks a command of the plug-in that belongs to no part. Code that takes an index
            // from this map has to test for it before calling row().
            commandPart_[c] = -1;
            commandNames_.push_back(c);
        }
        // Datarefs and commands together are the candidates for a name in .acf text, where either
        // kind may stand.
        allNames_.insert(allNames_.end(), commandNames_.begin(), commandNames_.end());
    }

    // Judges one reference: it looks the name up as a dataref and as a command, then lets the use
    // decide whether that kind fits. A fitting name is entered in its part's row; the others
    // become findings.
    void reference(const NameReference& ref)
    {
        // The dataref is looked up without its index and the command with the full name: "a/b[2]"
        // gives base "a/b" and index "[2]", so an indexed dataref is still recognised while an
        // indexed command is unknown.
        std::string base = ref.name, index;
        if (const std::size_t open = ref.name.find('['); open != std::string::npos) {
            base = ref.name.substr(0, open);
            index = ref.name.substr(open);
        }
        const auto dataref = datarefPart_.find(base);
        const auto command = commandPart_.find(ref.name);
        const bool isDataref = dataref != datarefPart_.end();
        const bool isCommand = command != commandPart_.end();
        // The start of each message about this reference, such as "ANIM_hide reads ", to which the
        // name is added.
        const std::string where = ref.use == NameUse::AcfText ? "the .acf names " : ref.form + verb(ref.use);
        // The name meant is plain: what the line does with it is judged
        // too, on the same line.
        if (isDataref && !index.empty() && ref.use != NameUse::CommandFired)
            find(true, "indexed-dataref", ref, partOf(dataref->second), "",
                 where + ref.name + ", but " + base + " is an int, which has no index: name it without " +
                     index);
        // An indexed dataref comes through here too, so one reference can yield two findings. One
        // that is fired as a command gets the dataref-fired finding alone.
        switch (ref.use) {
        case NameUse::Animation:
        case NameUse::Shown:
            if (isDataref) {
                // The part counts as animated even when its keys or range are then found wrong, so
                // parts() does not also report it as having no animation.
                animated(dataref->second, ref);
                if (ref.use == NameUse::Animation)
                    keyedValues(ref, dataref->second);
                else
                    shownRange(ref, dataref->second);
            } else if (isCommand) {
                // For a command of no part, partOf and datarefOf both return an empty string, and
                // the message leaves out the advice on what to animate from.
                find(true, "command-animated", ref, partOf(command->second), datarefOf(command->second),
                     where + ref.name + ", which is a command, not a dataref" +
                         (command->second >= 0 ? ": animate from " + datarefOf(command->second)
                                               : std::string()));
            } else {
                unknown(ref, where, names_.datarefs, "which the plug-in does not publish");
            }
            break;
        case NameUse::CommandFired:
            if (isCommand) {
                // A command of no part is a valid name with no row to enter it in, so it passes
                // without a finding; row(-1) would index far outside the parts.
                if (command->second >= 0)
                    addOnce(row(command->second).handles, shortName(ref.name));
            } else if (isDataref) {
                find(true, "dataref-fired", ref, partOf(dataref->second), "",
                     where + ref.name +
                         ", which is a dataref, not a command: " + useCommands(dataref->second));
            } else {
                unknown(ref, where, commandNames_, "which is no command of the plug-in");
            }
            break;
        // Each branch ends in a finding, and none adds to the part's handles: a handle that writes
        // the dataref moves nothing, so parts() still treats the part as having no handle on its
        // account.
        case NameUse::DatarefWritten:
            if (isDataref)
                find(true, "writes-read-only", ref, partOf(dataref->second), "",
                     where + ref.name + ", which is read-only, so the handle moves nothing: " +
                         useCommands(dataref->second) + " in an ATTR_manip_command");
            else if (isCommand)
                find(true, "command-written", ref, partOf(command->second), "",
                     where + ref.name +
                         " as a dataref, but it is a command: fire it with ATTR_manip_command");
            else
                unknown(ref, where, names_.datarefs, "which the plug-in does not publish");
            break;
        // The text does not say whether a name is read or fired, so the kind of the name decides:
        // a dataref counts as an animation, a part's command as a handle. A command of no part
        // needs neither a row nor a finding.
        case NameUse::AcfText:
            if (isDataref)
                animated(dataref->second, ref);
            else if (isCommand && command->second >= 0)
                addOnce(row(command->second).handles, shortName(ref.name));
            else if (!isCommand)
                unknown(ref, where, allNames_, "which is no dataref or command of the plug-in");
            break;
        }
    }

    // Each part's animation, handles and settings taken together.
    void parts()
    {
        // One part can get two findings: animated with no interval, handle or hotkey, it is
        // reported both as never-moves and as cannot-move. A part with no animation, handle or
        // hotkey gets none, since an aircraft need not use each part.
        for (std::size_t part = 0; part < r_.parts.size(); ++part) {
            const AircraftPart& p = r_.parts[part];
            const bool animated = !p.animatedBy.empty();
            const bool handled = !p.handles.empty();
            // animated() fills animatedBy and firstAnimation_ together, so a part with a non-empty
            // animatedBy has a pointer here. Without the test, operator[] would insert a null
            // pointer and the next step would follow it.
            const std::string firstUse = animated ? " (" + firstAnimation_[part]->file + " line " +
                                                        std::to_string(firstAnimation_[part]->line) + ")"
                                                  : std::string();
            // The interval is also empty when the setup file gives zero or a value that is not
            // finite; judgeAircraft leaves those out.
            if (animated && !p.interval)
                partFinding(true, "never-moves", p,
                            p.name + " is animated" + firstUse + " but " +
                                (r_.setupFile.empty()
                                     ? std::string("there is no Zelvane.ini to give it a step interval")
                                     : r_.setupFile + " gives it no step interval") +
                                ": it never moves");
            if (!animated && (handled || p.hotkey))
                partFinding(false, "not-animated", p,
                            p.name + " has " +
                                (handled ? "a handle (" + joined(p.handles) + ")" : std::string()) +
                                (handled && p.hotkey ? " and " : "") +
                                (p.hotkey ? "a hotkey (" + *p.hotkey + ")" : std::string()) +
                                " but no animation: nothing in the aircraft reads " + p.dataref);
            if (animated && !handled && !p.hotkey)
                partFinding(false, "cannot-move", p,
                            p.name + " is animated" + firstUse +
                                " but has neither a handle nor a hotkey: the pilot cannot move it");
        }
    }

private:
    // Animation and Shown share the default. AcfText does not reach this, as reference() words
    // that case itself.
    static const char* verb(NameUse use)
    {
        switch (use) {
        case NameUse::CommandFired: return " fires ";
        case NameUse::DatarefWritten: return " writes ";
        default: return " reads ";
        }
    }

    // Takes the -1 of a command without a part and gives an empty name for it, so callers can pass
    // a commandPart_ value on unchecked.
    std::string partOf(int part) const
    {
        return part >= 0 && std::size_t(part) < r_.parts.size() ? r_.parts[std::size_t(part)].name
                                                                : std::string();
    }
    std::string partOf(std::size_t part) const { return partOf(int(part)); }
    std::string datarefOf(int part) const
    {
        return part >= 0 && std::size_t(part) < names_.datarefs.size() ? names_.datarefs[std::size_t(part)]
                                                                       : std::string();
    }
    // With the prefix "tamrock/doors/", "tamrock/doors/tailstairs_toggle" becomes
    // "tailstairs_toggle". A name that does not start with the prefix is returned whole.
    std::string shortName(const std::string& name) const
    {
        return name.compare(0, names_.prefix.size(), names_.prefix) == 0 ? name.substr(names_.prefix.size())
                                                                         : name;
    }
    // Does no range check: the index must come from commandPart_ and have been tested as not
    // negative.
    AircraftPart& row(int part) { return r_.parts[std::size_t(part)]; }

    // "use tamrock/doors/tailstairs_toggle, _open or _close": the part's
    // commands, the later ones by what follows the part's name.
    std::string useCommands(std::size_t part) const
    {
        if (part >= names_.commands.size() || names_.commands[part].empty())
            return "fire one of the part's commands";
        const std::vector<std::string>& c = names_.commands[part];
        // The stem stops before the last underscore, unlike the one in pluginNames, so that the
        // tails keep theirs: "tamrock/doors/tailstairs_transit" gives "tamrock/doors/tailstairs",
        // and the command "tamrock/doors/tailstairs_open" shortens to "_open".
        const std::string stem = names_.datarefs[part].substr(0, names_.datarefs[part].rfind('_'));
        std::string out = "use " + c[0];
        for (std::size_t i = 1; i < c.size(); ++i) {
            // A command that does not begin with the stem is written in full, since a tail alone
            // would not identify it.
            const std::string tail =
                c[i].compare(0, stem.size(), stem) == 0 ? c[i].substr(stem.size()) : c[i];
            out += (i + 1 == c.size() ? " or " : ", ") + tail;
        }
        return out;
    }

    void find(bool error, const char* kind, const NameReference& ref, const std::string& part,
              const std::string& suggestion, const std::string& message)
    {
        r_.findings.push_back({error, kind, ref.file, ref.line, part, ref.name, suggestion, message});
    }

    void partFinding(bool error, const char* kind, const AircraftPart& p, const std::string& message)
    {
        r_.findings.push_back({error, kind, "", 0, p.name, p.dataref, "", message});
    }

    // Reports a name found in neither lookup that fits the use, with the nearest candidate if
    // there is one. The name is not entered under the part it resembles, so a misspelt animation
    // leaves that part not animated.
    void unknown(const NameReference& ref, const std::string& where,
                 const std::vector<std::string>& candidates, const char* what)
    {
        // A big aircraft repeats one wrong name in thousands of lines: each
        // name is weighed against the candidates once.
        const auto known = nearest_.find({ref.name, &candidates});
        // The key holds the candidate list's address as well as the name, because the same name
        // may be weighed against datarefs in one line and commands in another. A search that finds
        // nothing near is remembered too.
        const std::optional<std::string> nearest =
            known != nearest_.end()
                ? known->second
                : nearest_[{ref.name, &candidates}] =
                      nearestName(ref.name, candidates, slipEdits(ref.name, names_.prefix));
        // The nearest is found ignoring case, and the simulator does not.
        const bool caseOnly =
            nearest && nearest->size() == ref.name.size() && editDistance(*nearest, ref.name) == 0;
        // The part given is that of the suggested name, and is empty when there is no suggestion.
        find(true, "unknown-name", ref, nearest ? partOfName(*nearest) : "", nearest.value_or(""),
             where + ref.name + ", " + what +
                 (caseOnly ? " (the simulator's names are case-sensitive)" : "") +
                 (nearest ? "; did you mean " + *nearest + "?" : std::string()));
    }

    // Tries both lookups, since a suggestion drawn from allNames_ can be a dataref or a command.
    std::string partOfName(const std::string& name) const
    {
        if (const auto d = datarefPart_.find(name); d != datarefPart_.end())
            return partOf(d->second);
        if (const auto c = commandPart_.find(name); c != commandPart_.end())
            return partOf(c->second);
        return "";
    }

    // Stores the address of ref, which must therefore be an element of the scan's own list and not
    // a temporary or a copy.
    void animated(std::size_t part, const NameReference& ref)
    {
        addOnce(r_.parts[part].animatedBy, ref.file);
        // The first reference is kept, so the messages of parts() point to the earliest animation
        // in scan order.
        if (!firstAnimation_.count(part))
            firstAnimation_[part] = &ref;
    }

    // Compares the span of the keys with the dataref's run of 0 to 99. Keys 0 to 1 are a ratio; 0
    // to 100 reach outside; 10 to 90 fall short at both ends, so the part stands still for its
    // first 10 steps and from 90 to 99; -1 to 1 are both a ratio and outside.
    void keyedValues(const NameReference& ref, std::size_t part)
    {
        if (ref.values.empty())
            return;
        // The smallest and largest keys are taken over the whole list, so keys written in
        // descending order are judged the same way.
        const auto [lo, hi] = std::minmax_element(ref.values.begin(), ref.values.end());
        const std::string keyed =
            ref.form + " keys " + ref.name + " from " + numberText(*lo) + " to " + numberText(*hi);
        const std::string name = partOf(part);
        // The last test keeps a single key, or keys all alike, from counting as a ratio: a lone
        // key of 0 is reported as never reaching 99 instead.
        const bool ratio = *lo >= -kAboutOne && *hi <= kAboutOne && *hi > *lo;
        const bool outside = *lo < 0.0 || *hi > 99.0;
        if (ratio)
            find(false, "keyed-as-ratio", ref, name, "",
                 keyed + ": keyed as a ratio: the part moves in its first " +
                     (*hi <= 1.0 ? std::string("step") : numberText(std::ceil(*hi)) + " steps") +
                     " (the dataref runs 0 to 99)");
        // Besides a ratio: its end beyond the dataref is never drawn either.
        if (outside)
            find(false, "keyed-outside", ref, name, "",
                 keyed + ", reaching outside 0..99 (values the dataref never takes): the animation's " +
                     (*hi > 99.0 ? "end at " + numberText(*hi) : "start at " + numberText(*lo)) +
                     " is never drawn");
        else if (!ratio && (*lo > 0.0 || *hi < 99.0))
            find(false, "keyed-short", ref, name, "",
                 keyed + ", never reaching " +
                     (*lo > 0.0 && *hi < 99.0 ? std::string("0 or 99")
                      : *lo > 0.0             ? "0"
                                              : "99") +
                     ": the part stands still " +
                     (*lo > 0.0 ? "for its first " + numberText(*lo) + " steps" : std::string()) +
                     (*lo > 0.0 && *hi < 99.0 ? " and " : "") +
                     (*hi < 99.0 ? "from " + numberText(*hi) + " to 99" : std::string()) +
                     ", where the model draws no more of its travel");
        // Judged apart from the span, so it can come on top of another finding. A loop of 99 or
        // more does not repeat within the run and is passed over.
        if (ref.loop && *ref.loop > 0.0 && *ref.loop < 99.0)
            find(false, "keyframe-loop", ref, name, "",
                 ref.form + " for " + ref.name + " has ANIM_keyframe_loop " + numberText(*ref.loop) +
                     ": the animation repeats every " + numberText(*ref.loop) + " of the dataref's 99 steps");
    }

    // Judges the range of a show or hide line by the whole steps that fall in it. Without exactly
    // two values there is no range to judge.
    void shownRange(const NameReference& ref, std::size_t part)
    {
        if (ref.values.size() != 2)
            return;
        const double lo = std::min(ref.values[0], ref.values[1]), hi = std::max(ref.values[0], ref.values[1]);
        // The first and last whole steps inside the range, held to 0..99: 0.2 to 5.7 gives 1 and
        // 5. When no step lies inside, first ends up above last: 0.2 to 0.8 gives 1 and 0, and 100
        // to 120 gives 100 and 99.
        const double first = std::max(0.0, std::ceil(lo)), last = std::min(99.0, std::floor(hi));
        const std::string range =
            ref.form + " " + numberText(ref.values[0]) + " " + numberText(ref.values[1]);
        // Entering the range hides the object for ANIM_hide and shows it for other forms, so the
        // messages have to be worded both ways.
        const bool hide = ref.form == "ANIM_hide";
        if (first > last)
            find(false, "range-never-entered", ref, partOf(part), "",
                 range + " for " + ref.name +
                     ": a range the dataref never enters (it takes the whole numbers 0 to 99), so the " +
                     (hide ? "object is never hidden" : "object is never shown"));
        // A range within about 0 to 1 that holds step 1 was written as a
        // ratio of the run; one that holds step 0 alone is "closed".
        else if (lo >= -kAboutOne && hi <= kAboutOne && hi > lo && last >= 1.0)
            find(false, "range-as-ratio", ref, partOf(part), "",
                 range + " for " + ref.name +
                     ": a range as a ratio of the run, but the dataref runs 0 to 99, so the " +
                     (hide ? "object is hidden " : "object is shown ") +
                     (first == last
                          ? "at step " + numberText(first) + " only"
                          : "at steps " + numberText(first) + " and " + numberText(last) + " only") +
                     " (as a ratio of 99 steps: " + ref.form + " " + numberText(std::max(0.0, lo * 99.0)) +
                     " " + numberText(std::min(99.0, hi * 99.0)) + ")");
    }

    const PluginNames& names_;
    AircraftReport& r_;
    std::map<std::string, std::size_t> datarefPart_;
    // Signed, unlike datarefPart_, to hold the -1 of a command without a part.
    std::map<std::string, int> commandPart_;
    std::vector<std::string> commandNames_, allNames_;
    std::map<std::size_t, const NameReference*> firstAnimation_;
    // Keyed by the address of a candidate list, so those vectors must not be replaced while the
    // Judge is in use.
    std::map<std::pair<std::string, const std::vector<std::string>*>, std::optional<std::string>> nearest_;
};

}  // namespace

// Counts findings, one each. The text report adds the lines the scan counted as alike, so its
// totals can be higher than these, which the JSON gives.
std::size_t AircraftReport::errors() const
{
    return std::size_t(
        std::count_if(findings.begin(), findings.end(), [](const AircraftFinding& f) { return f.error; }));
}

std::size_t AircraftReport::warnings() const
{
    return findings.size() - errors();
}

// One error outranks any number of warnings.
ExitStatus AircraftReport::status() const
{
    return errors() > 0 ? kExitNoFile : warnings() > 0 ? kExitWarnings : kExitOk;
}

// Starts the plug-in through runStarted and, in the callback, reads the datarefs and commands
// registered under its id. The names are cleared first, so nothing from an earlier call remains if
// the callback does not run.
ExitStatus pluginNames(const std::string& plugin, PluginNames& names, std::string& error)
{
    names = PluginNames{};
    std::vector<std::string> faults;
    return runStarted(
        plugin, std::nullopt,
        [&](Host& host, XPLMPluginID id) {
            // The order met here fixes the part index that the rest of the code relies on.
            for (const Dataref* d : host.datarefs().liveOf(id))
                names.datarefs.push_back(d->name);
            // Sized before the commands are sorted in, so each part has a list, empty if it has no
            // commands.
            names.commands.resize(names.datarefs.size());
            // Everything up to and including the last slash: "tamrock/doors/tailstairs_transit"
            // gives "tamrock/doors/". With no slash, npos + 1 wraps to 0 and the prefix is empty.
            if (!names.datarefs.empty())
                names.prefix = names.datarefs[0].substr(0, names.datarefs[0].rfind('/') + 1);
            for (const Command& c : host.commands().all()) {
                if (c.creator != id)
                    continue;
                // A part's commands are named after its dataref without "_transit".
                bool own = false;
                for (std::size_t part = 0; part < names.datarefs.size() && !own; ++part) {
                    const std::string& d = names.datarefs[part];
                    const std::string stem = d.substr(0, d.rfind('_') + 1);
                    // What follows the stem must hold no further underscore, which keeps apart
                    // parts whose names begin alike: "front_door_open" is not taken by
                    // "front_transit", as "door_open" is left over, but it is by
                    // "front_door_transit", where "open" is left.
                    if (c.name.compare(0, stem.size(), stem) == 0 &&
                        c.name.find('_', stem.size()) == std::string::npos) {
                        names.commands[part].push_back(c.name);
                        own = true;
                    }
                }
                // Kept so that an aircraft firing such a command is not told that the name is
                // unknown.
                if (!own)
                    names.otherCommands.push_back(c.name);
            }
        },
        faults, error);
}

// Builds a row for each part from the settings, then has the references judged, then adds the
// findings that concern whole files. The settings in parts are matched to the datarefs by index,
// so both must be in the same order; a part beyond the end of parts gets no interval or hotkey.
AircraftReport judgeAircraft(AircraftScan scan, const PluginNames& names, const std::vector<PartView>& parts,
                             SetupChoice setup, const std::string& setupFile,
                             const std::optional<std::string>& ignoredAircraftFile)
{
    AircraftReport r;
    // Moved into the report before the Judge is made, because the Judge keeps pointers into
    // r.scan.references and moving the scan later would leave it reading the wrong object.
    r.scan = std::move(scan);
    r.setup = setup;
    r.setupFile = setupFile;
    for (std::size_t part = 0; part < names.datarefs.size(); ++part) {
        AircraftPart p;
        p.dataref = names.datarefs[part];
        p.name = partName(p.dataref);
        if (part < parts.size()) {
            const PartView& v = parts[part];
            // Zero and values that are not finite count as no interval, which leads parts() to
            // report an animated part as never moving. A negative value is given in frames, a
            // positive one in seconds.
            if (v.interval && std::isfinite(*v.interval) && *v.interval != 0.0f)
                p.interval = *v.interval < 0.0f ? std::to_string(framesOf(*v.interval)) + " frames"
                                                : secondsText(double(*v.interval)) + " s";
            if (v.binding && v.binding->key != 0)
                p.hotkey = bindingText(*v.binding);
        }
        r.parts.push_back(std::move(p));
    }
    // Made after the last row is added, since it reaches the rows by index.
    Judge judge(names, r);
    // Bound by reference on purpose: a copy would be gone by the time parts() follows the stored
    // pointer.
    for (const NameReference& ref : r.scan.references)
        judge.reference(ref);
    judge.parts();
    // A file that could not be read becomes a warning here; the other unread files are listed in
    // the reports without a finding.
    for (const UnreadFile& u : r.scan.unread)
        if (u.unreadable)
            r.findings.push_back({false, "unreadable", u.file, 0, "", "", "", u.file + " " + u.why});
    if (ignoredAircraftFile)
        r.findings.push_back({false, "aircraft-file-ignored", "", 0, "", "", "",
                              "the plug-in reads " + setupFile +
                                  ", the simulator's own, which takes precedence: the aircraft's " +
                                  *ignoredAircraftFile + " is ignored"});
    // Findings about a line in file order first, then those about a file
    // or the aircraft as a whole.
    std::stable_sort(r.findings.begin(), r.findings.end(),
                     [](const AircraftFinding& a, const AircraftFinding& b) {
                         const bool aWhole = a.line == 0, bWhole = b.line == 0;
                         if (aWhole != bWhole)
                             return bWhole;
                         // Two findings without a line compare equal, so the stable sort keeps
                         // them as they were added: the parts', then unreadable files, then the
                         // ignored setup file.
                         if (aWhole)
                             return false;
                         // Findings on the same line also stay in the order they were made, so an
                         // indexed-dataref error comes before what is said of the same line's
                         // keys.
                         return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
    return r;
}

}  // namespace zsim
