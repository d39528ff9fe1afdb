// Published data by name, each served through the accessors its owner
// registered.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "XPLMDataAccess.h"

namespace zsim {

struct Dataref {
    std::string name;
    XPLMDataTypeID types = 0;
    bool writable = false;
    XPLMGetDatai_f readInt = nullptr;
    XPLMSetDatai_f writeInt = nullptr;
    XPLMGetDataf_f readFloat = nullptr;
    void* readRefcon = nullptr;
    void* writeRefcon = nullptr;
    int owner = -1;
    bool live = true;   // false once unregistered
    bool dead = false;  // owner unloaded while still registered
};

class Datarefs {
public:
    // The handle is the entry's position plus one, so no handle is null.
    XPLMDataRef add(Dataref ref);
    // False for a handle that was never given out or is already released.
    bool remove(XPLMDataRef handle);
    // The live entry of that name, if any.
    const Dataref* find(const std::string& name) const;
    const Dataref* byHandle(XPLMDataRef handle) const;
    std::vector<const Dataref*> liveOf(int owner) const;
    std::vector<const Dataref*> live() const;
    void markDead(int owner);

private:
    std::vector<Dataref> refs_;
};

}  // namespace zsim
