// Registrations a plug-in makes and later releases by the opaque handle it
// was given: kept in registration order, the handle being the position plus
// one so that no handle is null. Entries have an `owner` plug-in and are
// `live` until released and `dead` once their owner is unloaded with them
// still registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zsim {

// The handle of the entry at `index` of a table kept in registration order:
// the position plus one, so that no handle is null.
template <typename Handle>
Handle handleAt(std::size_t index)
{
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(index + 1));
}

// The position `handle` stands for in a table of `size` entries; none for a
// handle no such table gives out.
template <typename Handle>
std::optional<std::size_t> indexOf(Handle handle, std::size_t size)
{
    const auto n = reinterpret_cast<std::uintptr_t>(handle);
    if (n == 0 || n > size)
        return std::nullopt;
    return static_cast<std::size_t>(n - 1);
}

template <typename Entry, typename Handle>
class HandleTable {
public:
    Handle add(Entry entry)
    {
        entries_.push_back(std::move(entry));
        return handleAt<Handle>(entries_.size() - 1);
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
    // The handle an entry of this table was given.
    Handle handleOf(const Entry* entry) const
    {
        return handleAt<Handle>(static_cast<std::size_t>(entry - entries_.data()));
    }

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
        const std::optional<std::size_t> index = indexOf(handle, entries_.size());
        return index ? &entries_[*index] : nullptr;
    }

    std::vector<Entry> entries_;
};

}  // namespace zsim
