// Menus, accelerator tables and toolbars as resource scripts.
//
// The scripts live in resources/menus/*.menu and are built into the program;
// every subsystem adds its own file.  One line per entry, '#' starts a comment:
//
//   menu 128                      a menu bar (the id names it)
//     popup &File
//       item 57600 &New\tCtrl+N   command id, then the text; after \t the
//       separator                 accelerator shown (and bound, while this
//       popup &Recent ... end     menu shows) for the item; popups nest
//     end
//   end
//   accelerators 128              keys without a menu item (bound alongside
//     key 57632 Del               menu 128's items, while that menu shows)
//   end
//   toolbar 148                   buttons by command id; 'control' leaves a
//     button 57648                slot of the given width in pixels for a
//     separator                   widget (an angle box)
//     control 32821 140
//   end
//
// Reading is strict: an unknown keyword, a bad number, an entry outside a
// block or a missing 'end' is an error with the file name and line, so a
// broken script is found by the first test that loads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct MenuEntry {
    enum Kind { Item, Separator, Popup };
    Kind kind = Item;
    int id = 0;            // Item only
    std::string text;      // Item and Popup; for an Item the part after '\t' is the accelerator
    std::vector<MenuEntry> children;  // Popup only
};

struct MenuResource {
    int id = 0;
    std::vector<MenuEntry> popups;  // the top-level entries of the menu bar
};

struct AcceleratorEntry {
    int id = 0;
    std::string keys;  // in the portable form of QKeySequence ("Ctrl+N", "Del", "F1")
};

struct AcceleratorResource {
    int id = 0;
    std::vector<AcceleratorEntry> keys;
};

struct ToolbarEntry {
    enum Kind { Button, Separator, Control };
    Kind kind = Button;
    int id = 0;
    int width = 0;  // Control only, pixels
};

struct ToolbarResource {
    int id = 0;
    std::vector<ToolbarEntry> entries;
};

struct ResourceScript {
    std::vector<MenuResource> menus;
    std::vector<AcceleratorResource> accelerators;
    std::vector<ToolbarResource> toolbars;

    const MenuResource* FindMenu(int id) const;
    const AcceleratorResource* FindAccelerators(int id) const;
    const ToolbarResource* FindToolbar(int id) const;
    // Adds everything of `other`; an id that is already defined is an error.
    void Merge(ResourceScript other);
};

// Parses one script; throws TextError naming `fileName` and the line on bad input.
ResourceScript ParseResourceScript(std::string_view text, const std::string& fileName);

// The text of a menu item without its accelerator, and the accelerator alone.
std::string MenuItemLabel(const std::string& text);
std::string MenuItemAccelerator(const std::string& text);

// Every script built into the program (resources/menus/*.menu), parsed once on
// first use.  A broken script throws on that first use.
const ResourceScript& BuiltInResources();

}  // namespace fw
