/*
 * Keeps the simulator's menus in one vector and hands out ids made from positions in it. Plug-ins
 * build the tree by creating menus under items they appended earlier, and textual paths such as
 * "Plugins/Name/Item" are resolved by walking it from the top level. Entries are never erased from
 * the vector, so an id keeps its meaning. Two flags retire a menu: clearing live makes its id stop
 * resolving, while dead leaves the id valid but hides the menu from path lookups.
 */
#include "sim/Menus.h"

#include <algorithm>

#include "XPLMDefs.h"
#include "sim/HandleTable.h"

namespace zsim {

namespace {

XPLMMenuID idOf(std::size_t index)
{
    return handleAt<XPLMMenuID>(index);
}

}  // namespace

Menus::Menus()
{
    Menu plugins;
    plugins.name = "Plugins";
    plugins.owner = XPLM_PLUGIN_XPLANE;
    menus_.push_back(plugins);
    plugins_ = idOf(0);
}

// Null for an id outside the vector or of a destroyed menu; a dead menu is still returned, so
// callers that care test that flag. The pointer goes into menus_ and is invalid once create()
// grows it.
Menu* Menus::byId(XPLMMenuID id)
{
    const std::optional<std::size_t> index = indexOf(id, menus_.size());
    if (!index)
        return nullptr;
    Menu& m = menus_[*index];
    return m.live ? &m : nullptr;
}

const Menu* Menus::byId(XPLMMenuID id) const
{
    return const_cast<Menus*>(this)->byId(id);
}

// The index counts only this owner's items that are not dead, so one plug-in's numbering is
// untouched by another's items. With items A (owner 1), B (owner 2) and C (owner 1), index 1 for
// owner 1 is C. The counter must come last in the condition, so that skipped items don't advance
// it.
MenuItem* Menus::ownItem(Menu& menu, int index, int owner)
{
    int n = 0;
    for (MenuItem& item : menu.items)
        if (item.owner == owner && !item.dead && n++ == index)
            return &item;
    return nullptr;
}

// A non-null parent needs an item there that this owner appended and that has no submenu yet. On
// refusal nothing is added, and why gets a phrase naming what was wrong.
XPLMMenuID Menus::create(const std::string& name, XPLMMenuID parent, int parentItem,
                         XPLMMenuHandler_f handler, void* ref, int owner, std::string& why)
{
    std::size_t itemAt = 0;
    if (parent != nullptr) {
        Menu* p = byId(parent);
        if (p == nullptr) {
            why = "a parent menu that does not exist";
            return nullptr;
        }
        MenuItem* item = ownItem(*p, parentItem, owner);
        if (item == nullptr) {
            why = "item " + std::to_string(parentItem) + " of menu \"" + p->name +
                  "\", which it has not appended";
            return nullptr;
        }
        if (item->submenu != nullptr) {
            why = "item \"" + item->name + "\" of menu \"" + p->name + "\", which has a menu";
            return nullptr;
        }
        // Kept as a position because the push_back below may move the menus, leaving p and item
        // dangling.
        itemAt = static_cast<std::size_t>(item - p->items.data());
    }
    Menu m;
    m.name = name;
    m.owner = owner;
    m.parent = parent;
    m.handler = handler;
    m.ref = ref;
    menus_.push_back(std::move(m));
    const XPLMMenuID id = idOf(menus_.size() - 1);
    if (parent != nullptr)
        byId(parent)->items[itemAt].submenu = id;
    return id;
}

// The slot stays in the vector, since erasing it would shift the ids of later menus.
bool Menus::destroy(XPLMMenuID id)
{
    Menu* m = byId(id);
    if (m == nullptr || id == plugins_)
        return false;
    m->live = false;
    m->items.clear();
    // Unlinking the parent's item lets create() attach a new menu there. A parent destroyed
    // earlier resolves to null and leaves nothing to unlink.
    if (Menu* p = byId(m->parent))
        for (MenuItem& item : p->items)
            if (item.submenu == id)
                item.submenu = nullptr;
    return true;
}

int Menus::append(XPLMMenuID id, const std::string& name, void* ref, int owner)
{
    Menu* m = byId(id);
    if (m == nullptr)
        return -1;
    // Counted before the push, with the same test as ownItem(), so the result is the index that
    // finds the new item.
    int index = 0;
    for (const MenuItem& item : m->items)
        index += item.owner == owner && !item.dead;
    MenuItem item;
    item.name = name;
    item.ref = ref;
    item.owner = owner;
    m->items.push_back(std::move(item));
    return index;
}

bool Menus::remove(XPLMMenuID id, int index, int owner)
{
    Menu* m = byId(id);
    if (m == nullptr)
        return false;
    MenuItem* item = ownItem(*m, index, owner);
    if (item == nullptr)
        return false;
    // The owner's later items move down by one: after removing 1 of 0, 1 and 2, the old 2 answers
    // to 1.
    m->items.erase(m->items.begin() + (item - m->items.data()));
    return true;
}

// In creation order, dead menus included; both callers here filter those out.
std::vector<XPLMMenuID> Menus::topLevel() const
{
    std::vector<XPLMMenuID> out;
    for (std::size_t i = 0; i < menus_.size(); ++i)
        if (menus_[i].live && menus_[i].parent == nullptr)
            out.push_back(idOf(i));
    return out;
}

// An owner's own menu is reported whole, without its items; items are listed singly only where
// they sit in another owner's menu. The pointers last until the menus change.
Menus::Left Menus::liveOf(int owner) const
{
    Left left;
    for (const Menu& m : menus_) {
        if (!m.live || m.dead)
            continue;
        if (m.owner == owner)
            left.menus.push_back(&m);
        else
            for (const MenuItem& item : m.items)
                if (item.owner == owner && !item.dead)
                    left.items.emplace_back(&m, &item);
    }
    return left;
}

void Menus::markDead(int owner)
{
    for (Menu& m : menus_) {
        if (m.live && m.owner == owner)
            m.dead = true;
        // Run for every menu, because an owner may have appended to menus it doesn't own.
        for (MenuItem& item : m.items)
            if (item.owner == owner)
                item.dead = true;
    }
}

void Menus::clickable(const Menu& menu, const std::string& path, std::vector<std::string>& paths) const
{
    for (const MenuItem& item : menu.items) {
        if (item.dead)
            continue;
        const Menu* submenu = item.submenu != nullptr ? byId(item.submenu) : nullptr;
        if (submenu != nullptr && !submenu->dead)
            clickable(*submenu, path + item.name + "/", paths);
        else if (submenu == nullptr)
            paths.push_back(path + item.name);
    }
}

// A path that skips the menu bar's level ("Zelvane/Reload Zelvane.ini")
// is the one with that level put in front; any other, the paths there are.
std::string Menus::pathsThere(const std::string& path) const
{
    std::vector<std::string> paths, bar;
    for (XPLMMenuID top : topLevel()) {
        const Menu* m = byId(top);
        if (m->dead)
            continue;
        bar.push_back(m->name);
        clickable(*m, m->name + "/", paths);
    }
    std::string out = " in the menu bar, whose menus are ";
    // Three menus read "A, B and C": the last gets " and ", those between a comma.
    for (std::size_t i = 0; i < bar.size(); ++i)
        out += (i == 0 ? "" : i + 1 == bar.size() ? " and " : ", ") + bar[i];
    for (const std::string& menu : bar)
        if (std::find(paths.begin(), paths.end(), menu + "/" + path) != paths.end())
            return out + "; did you mean " + menu + "/" + path + "?";
    if (paths.empty())
        return out + ", with no item to click";
    constexpr std::size_t kShown = 5;
    out += paths.size() == 1 ? "; the one item is " : "; the items are ";
    for (std::size_t i = 0; i < paths.size() && i < kShown; ++i)
        out += (i == 0 ? "" : ", ") + paths[i];
    // Seven paths show five, then " and 2 more".
    if (paths.size() > kShown)
        out += " and " + std::to_string(paths.size() - kShown) + " more";
    return out;
}

// Names match exactly, and the first of several equal ones wins. The error is written only on
// failure.
std::optional<Menus::Found> Menus::itemAt(const std::string& path, std::string& error) const
{
    std::vector<std::string> names;
    for (std::size_t from = 0;;) {
        const std::size_t slash = path.find('/', from);
        // Without a further slash the length is npos, which takes the rest. An empty path still
        // yields one empty name, so names[0] exists.
        names.push_back(path.substr(from, slash == std::string::npos ? slash : slash - from));
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    const Menu* menu = nullptr;
    for (XPLMMenuID top : topLevel()) {
        const Menu* m = byId(top);
        if (m->name == names[0] && !m->dead) {
            menu = m;
            break;
        }
    }
    if (menu == nullptr) {
        error = "no menu \"" + names[0] + "\"" + pathsThere(path);
        return std::nullopt;
    }
    if (names.size() < 2) {
        error = "\"" + path + "\" is a menu, not an item";
        return std::nullopt;
    }
    for (std::size_t level = 1; level < names.size(); ++level) {
        const MenuItem* item = nullptr;
        for (const MenuItem& i : menu->items)
            if (i.name == names[level] && !i.dead) {
                item = &i;
                break;
            }
        if (item == nullptr) {
            error = "no item \"" + names[level] + "\" in menu \"" + menu->name + "\"";
            return std::nullopt;
        }
        const Menu* submenu = item->submenu != nullptr ? byId(item->submenu) : nullptr;
        if (submenu != nullptr && submenu->dead)
            submenu = nullptr;
        // Names remain, so this item must lead to a menu to search next; only the last name may be
        // a plain item.
        if (level + 1 < names.size()) {
            if (submenu == nullptr) {
                error = "item \"" + item->name + "\" of menu \"" + menu->name + "\" has no menu";
                return std::nullopt;
            }
            menu = submenu;
            continue;
        }
        if (submenu != nullptr) {
            error = "item \"" + item->name + "\" opens a menu";
            return std::nullopt;
        }
        return Found{menu, item};
    }
    // Not reached with two or more names, as the last level returns inside the loop.
    return std::nullopt;
}

}  // namespace zsim
