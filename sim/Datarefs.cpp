/*
 * Finds the oldest registration of a name still live and not orphaned.
 */
#include "sim/Datarefs.h"

namespace zsim {

const Dataref* Datarefs::find(const std::string& name) const
{
    return firstLiveWhere([&](const Dataref& r) { return r.name == name; });
}

}  // namespace zsim
