#include "tools/script/Recorder.h"

#include "tools/script/Report.h"

namespace zsim {

void Recorder::attach(Host& host, XPLMPluginID plugin)
{
    host_ = &host;
    plugin_ = plugin;
    attached_ = true;
    sample();
    Host::Watcher w;
    // A frame in which no plug-in code ran changed nothing it publishes:
    // each part stands where it stood, a frame later.
    w.frame = [this] {
        if (host_->callsIntoPlugins() != seenCalls_) {
            sample();
            return;
        }
        lastTime_ = host_->now();
        for (Open& o : open_)
            if (o.open)
                o.lastTime = lastTime_;
    };
    // A plug-in loaded afresh for a start has an id of its own.
    w.started = [this](XPLMPluginID plugin) {
        plugin_ = plugin;
        sample();
    };
    w.key = [this](const KeyStroke& s) {
        presses_.push_back(
            {s.downTime, s.key, s.modifiers, s.upTime - s.downTime, static_cast<int>(s.calls())});
    };
    w.command = [this](XPLMCommandRef ref, XPLMCommandPhase phase, int handlers) {
        const Command* c = host_->commands().byRef(ref);
        if (c == nullptr)
            return;
        if (phase == xplm_CommandBegin) {
            commands_.push_back({host_->now(), c->name, -1.0, handlers});
            return;
        }
        // The end closes the latest open mark of that command.
        for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
            if (it->name == c->name && it->heldFor < 0.0) {
                it->heldFor = host_->now() - it->time;
                break;
            }
        }
    };
    w.click = [this](const std::string& path) { clicks_.push_back({host_->now(), path}); };
    host.watch(std::move(w));
}

PartTrace& Recorder::trace(const std::string& dataref)
{
    for (PartTrace& p : parts_)
        if (p.dataref == dataref)
            return p;
    parts_.push_back({dataref, partName(dataref), {}});
    open_.emplace_back();
    return parts_.back();
}

void Recorder::sample()
{
    const double now = host_->now();
    std::vector<bool> seen(parts_.size(), false);
    for (const Dataref* d : host_->datarefs().liveOf(plugin_)) {
        const auto value = host_->readInt(d->name);
        if (!value)
            continue;
        PartTrace& p = trace(d->name);
        const std::size_t i = static_cast<std::size_t>(&p - parts_.data());
        seen.resize(parts_.size(), false);
        seen[i] = true;
        Open& o = open_[i];
        if (!o.open) {
            p.stretches.push_back({{now, *value}});
        } else if (*value != o.lastValue) {
            if (p.stretches.back().back().time < o.lastTime)
                p.stretches.back().push_back({o.lastTime, o.lastValue});
            p.stretches.back().push_back({now, *value});
        }
        o = {true, now, *value};
    }
    // A dataref gone from the host ends its stretch where it was last seen.
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (seen[i] || !open_[i].open)
            continue;
        if (parts_[i].stretches.back().back().time < open_[i].lastTime)
            parts_[i].stretches.back().push_back({open_[i].lastTime, open_[i].lastValue});
        open_[i].open = false;
    }
    lastTime_ = now;
    // The reads above ran plug-in code too.
    seenCalls_ = host_->callsIntoPlugins();
}

void Recorder::finish()
{
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (!open_[i].open)
            continue;
        if (parts_[i].stretches.back().back().time < open_[i].lastTime)
            parts_[i].stretches.back().push_back({open_[i].lastTime, open_[i].lastValue});
        open_[i].open = false;
    }
    // A command still held when the session ended was held to its end.
    for (CommandMark& c : commands_)
        if (c.heldFor < 0.0)
            c.heldFor = lastTime_ - c.time;
    host_ = nullptr;  // the host may be gone by now
}

}  // namespace zsim
