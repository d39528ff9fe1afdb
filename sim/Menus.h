// Menus: the simulator's Plugins menu, the menus plug-ins create and hang on
// items, and the items in them.
//
// As in the simulator, a plug-in numbers only its own items of a menu: its
// first item in the Plugins menu is 0 whatever other plug-ins put there, and
// removing one moves its later items up. A click on an item calls the
// handler of the menu holding it with the menu's and the item's references.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "XPLMMenus.h"

namespace zsim {

struct MenuItem {
    std::string name;
    void* ref = nullptr;
    int owner = -1;
    XPLMMenuID submenu = nullptr;  // the menu hung on this item, if any
    bool dead = false;             // owner unloaded while it was still there
};

struct Menu {
    std::string name;
    int owner = -1;
    XPLMMenuID parent = nullptr;  // null: in the menu bar
    XPLMMenuHandler_f handler = nullptr;
    void* ref = nullptr;
    std::vector<MenuItem> items;  // removed items leave the vector
    bool live = true;             // false once destroyed
    bool dead = false;            // owner unloaded with it still there
};

class Menus {
public:
    Menus();

    // The simulator's own Plugins menu, there from the start.
    XPLMMenuID plugins() const { return plugins_; }

    // Null, with the reason in `why`, when the parent or its item is not there.
    XPLMMenuID create(const std::string& name, XPLMMenuID parent, int parentItem, XPLMMenuHandler_f handler,
                      void* ref, int owner, std::string& why);
    bool destroy(XPLMMenuID id);
    // The item's index among the owner's items there; -1 for no such menu.
    int append(XPLMMenuID id, const std::string& name, void* ref, int owner);
    bool remove(XPLMMenuID id, int index, int owner);

    Menu* byId(XPLMMenuID id);
    const Menu* byId(XPLMMenuID id) const;
    // Menus in the menu bar, in the order they were made.
    std::vector<XPLMMenuID> topLevel() const;

    // The item a path of names leads to ("Plugins/Zelvane/Reload
    // Zelvane.ini": a menu in the menu bar, then an item at each level) and
    // the menu holding it; none, with why in `error`, when the path leads to
    // no item that can be clicked (a menu, an item that opens one, a name
    // not there).
    struct Found {
        const Menu* menu;
        const MenuItem* item;
    };
    std::optional<Found> itemAt(const std::string& path, std::string& error) const;

    // What an owner still has: its menus, and its items in other menus.
    struct Left {
        std::vector<const Menu*> menus;
        std::vector<std::pair<const Menu*, const MenuItem*>> items;
    };
    Left liveOf(int owner) const;
    // Nothing of the owner is clicked again.
    void markDead(int owner);

private:
    // Every item below `menu` that can be clicked, as paths after `path`.
    void clickable(const Menu& menu, const std::string& path, std::vector<std::string>& paths) const;
    // What a path whose first name is no menu in the menu bar could be.
    std::string pathsThere(const std::string& path) const;
    // The owner's index-th item of the menu, or null.
    MenuItem* ownItem(Menu& menu, int index, int owner);

    std::vector<Menu> menus_;  // id = index + 1
    XPLMMenuID plugins_ = nullptr;
};

}  // namespace zsim
