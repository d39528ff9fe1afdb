/*
 * Keeps the plug-ins in one vector in which an entry's id is its index, with the simulator itself
 * at 0. The public add functions fill in an entry for their kind and pass it to add(), which gives
 * it the next id. Entries are held by pointer, so what find() and all() hand out stays valid while
 * the vector grows. Nothing here erases an entry: that would shift the ids after it.
 */
#include "sim/Plugins.h"

namespace zsim {

Plugins::Plugins()
{
    auto sim = std::make_unique<PluginEntry>();
    sim->label = "X-Plane";
    sim->name = "X-Plane";
    entries_.push_back(std::move(sim));
    entries_[0]->id = XPLM_PLUGIN_XPLANE;
}

XPLMPluginID Plugins::add(std::unique_ptr<PluginEntry> entry)
{
    // The size before the push is the index after it: with just the simulator there, the first
    // plug-in gets 1.
    entry->id = static_cast<XPLMPluginID>(entries_.size());
    entries_.push_back(std::move(entry));
    return entries_.back()->id;
}

XPLMPluginID Plugins::addStandIn(const std::string& label, const std::string& signature)
{
    auto e = std::make_unique<PluginEntry>();
    e->kind = PluginEntry::Kind::StandIn;
    e->label = label;
    e->name = label;
    e->signature = signature;
    e->started = e->enabled = true;
    return add(std::move(e));
}

XPLMPluginID Plugins::addLibrary(std::unique_ptr<PluginLibrary> library, const std::string& label,
                                 const std::filesystem::path& file)
{
    auto e = std::make_unique<PluginEntry>();
    e->kind = PluginEntry::Kind::Library;
    e->label = label;
    e->file = file;
    // Copied before the move below, which leaves `library` null.
    e->entry = library->entryPoints();
    e->library = std::move(library);
    return add(std::move(e));
}

XPLMPluginID Plugins::addLinked(const PluginEntryPoints& entry, const std::string& label,
                                const std::filesystem::path& file)
{
    auto e = std::make_unique<PluginEntry>();
    e->kind = PluginEntry::Kind::Linked;
    e->label = label;
    e->file = file;
    e->entry = entry;
    return add(std::move(e));
}

PluginEntry* Plugins::find(XPLMPluginID id)
{
    // The sign is checked first, since a negative id such as XPLM_NO_PLUGIN_ID would turn into a
    // huge index in the cast.
    if (id < 0 || static_cast<std::size_t>(id) >= entries_.size())
        return nullptr;
    return entries_[static_cast<std::size_t>(id)].get();
}

const PluginEntry* Plugins::find(XPLMPluginID id) const
{
    return const_cast<Plugins*>(this)->find(id);
}

XPLMPluginID Plugins::findBySignature(const std::string& signature) const
{
    // Entries without a signature are skipped, so an empty one finds nothing; of duplicates the
    // lowest id wins.
    for (const auto& e : entries_)
        if (e->loaded && !e->signature.empty() && e->signature == signature)
            return e->id;
    return XPLM_NO_PLUGIN_ID;
}

XPLMPluginID Plugins::findStandIn(const std::string& label) const
{
    for (const auto& e : entries_)
        if (e->kind == PluginEntry::Kind::StandIn && e->label == label)
            return e->id;
    return XPLM_NO_PLUGIN_ID;
}

std::vector<PluginEntry*> Plugins::all()
{
    std::vector<PluginEntry*> out;
    for (auto& e : entries_)
        out.push_back(e.get());
    return out;
}

}  // namespace zsim
