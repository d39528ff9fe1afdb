// Registrations a plug-in makes and later releases by the opaque handle it
// was given: kept in registration order, the handle being the position plus
// one so that no handle is null. Entries have an `owner` plug-in and are
// `live` until released and `dead` once their owner is unloaded with them
// still registered.
#pragma once

#include <cstdint>
#include <vector>

namespace zsim {

template <typename Entry, typename Handle>
class HandleTable {
public:
    Handle add(Entry entry)
    {
        entries_.push_back(std::move(entry));
        return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(entries_.size()));
    }

    // False for a handle never given out or already released.
    bool remove(Handle handle)
    {
        Entry* e = at(handle);
        if (e == nullptr || !e->live)
            return false;
        e->live = false;
        return true;
    }

    // Any entry ever given out, released or not.
    const Entry* byHandle(Handle handle) const { return const_cast<HandleTable*>(this)->at(handle); }

    template <typename Pred>
    const Entry* firstLiveWhere(Pred pred) const
    {
        for (const Entry& e : entries_)
            if (e.live && !e.dead && pred(e))
                return &e;
        return nullptr;
    }

    template <typename Pred>
    std::vector<const Entry*> liveWhere(Pred pred) const
    {
        std::vector<const Entry*> out;
        for (const Entry& e : entries_)
            if (e.live && !e.dead && pred(e))
                out.push_back(&e);
        return out;
    }
    std::vector<const Entry*> live() const
    {
        return liveWhere([](const Entry&) { return true; });
    }
    std::vector<const Entry*> liveOf(int owner) const
    {
        return liveWhere([owner](const Entry& e) { return e.owner == owner; });
    }

    void markDead(int owner)
    {
        for (Entry& e : entries_)
            if (e.live && e.owner == owner)
                e.dead = true;
    }

private:
    Entry* at(Handle handle)
    {
        const auto index = reinterpret_cast<std::uintptr_t>(handle);
        if (index == 0 || index > entries_.size())
            return nullptr;
        return &entries_[index - 1];
    }

    std::vector<Entry> entries_;
};

}  // namespace zsim
