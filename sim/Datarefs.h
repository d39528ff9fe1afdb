// Published data by name, each served through the accessors its owner
// registered.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/HandleTable.h"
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

class Datarefs : public HandleTable<Dataref, XPLMDataRef> {
public:
    // The live entry of that name, if any.
    const Dataref* find(const std::string& name) const;
};

}  // namespace zsim
