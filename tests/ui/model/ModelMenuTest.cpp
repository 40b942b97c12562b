// The model window's menu (130): every command of the model window is on it
// once in the menu bar, with the keys Ctrl+A, Alt+Enter and Del on their
// items and Ins as an accelerator of its own; the context menu (171) has its
// two popups.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/ResourceScript.h"
#include "resources/CommandIds.h"

namespace {

// Walks the menu tree depth first and adds to the caller's containers without clearing them, so
// one call gathers all nesting levels. A popup contributes only its children, and an entry that is
// neither popup nor item is skipped.
void Collect(const std::vector<fw::MenuEntry>& entries, std::multiset<int>& ids, std::map<int, std::string>& keys)
{
    for (const fw::MenuEntry& e : entries) {
        if (e.kind == fw::MenuEntry::Popup)
            Collect(e.children, ids, keys);
        else if (e.kind == fw::MenuEntry::Item) {
            // A multiset keeps repeats: a command placed in two popups counts 2 here, while the
            // map below keeps only the text of the last one visited.
            ids.insert(e.id);
            keys[e.id] = fw::MenuItemAccelerator(e.text);
        }
    }
}

TEST(ModelMenu, HoldsEveryModelCommandOnceWithItsKeys)
{
    const fw::ResourceScript& res = fw::BuiltInResources();
    const fw::MenuResource* menu = res.FindMenu(130);
    ASSERT_NE(menu, nullptr);
    std::multiset<int> ids;
    std::map<int, std::string> keys;
    Collect(menu->popups, ids, keys);
    // The check runs one way: each id listed here must be on the menu, but an extra menu item that
    // is not listed does not fail the test.
    std::vector<int> expected = {ID_MODEL_IMPORT_DXF, ID_FILE_EXPORT_PICTURE, ID_FILE_PRINT, ID_EDIT_COPY,
                                 ID_MODEL_SELECT_MODE, ID_MODEL_INSERT_MODE, ID_MODEL_SELECT_ALL,
                                 ID_MODEL_UNSELECT_ALL, ID_EDIT_CLEAR, ID_MODEL_DUPLICATE_SELECTION,
                                 ID_MODEL_MOVE_SELECTION, ID_MODEL_ADD_VERTICES, ID_MODEL_GRID_SETTINGS,
                                 ID_MODEL_PROPERTIES, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_TO_FIT,
                                 ID_VIEW_CARTESIAN, ID_VIEW_POLAR};
    // These loops include both ends and rely on consecutive ids, so an id added inside a range
    // must also get a menu item.
    for (int id = ID_MODEL_BUILD_MESH_ALL; id <= ID_MODEL_BUILD_MESH_SELECTION; ++id)
        expected.push_back(id);
    for (int id = ID_MODEL_REMOVE_MESH_ALL; id <= ID_MODEL_REMOVE_MESH_SELECTION; ++id)
        expected.push_back(id);
    for (int id = ID_MODEL_VIEW_MESH; id <= ID_MODEL_VIEW_SPACING; ++id)
        expected.push_back(id);
    for (int id = ID_VIEW_UNIT_FIRST; id <= ID_VIEW_UNIT_LAST; ++id)
        expected.push_back(id);
    // A count of 0 means missing and 2 means duplicated; EXPECT lets the loop go on and report
    // every bad id.
    for (int id : expected)
        EXPECT_EQ(ids.count(id), 1u) << id;
    EXPECT_EQ(keys[ID_MODEL_SELECT_ALL], "Ctrl+A");
    EXPECT_EQ(keys[ID_MODEL_PROPERTIES], "Alt+Enter");
    EXPECT_EQ(keys[ID_EDIT_CLEAR], "Del");

    const fw::AcceleratorResource* acc = res.FindAccelerators(130);
    ASSERT_NE(acc, nullptr);
    // Must stop the test on failure, since keys[0] is read next.
    ASSERT_EQ(acc->keys.size(), 1u);
    EXPECT_EQ(acc->keys[0].id, ID_MODEL_INSERT_KEY);
    EXPECT_EQ(acc->keys[0].keys, "Ins");

    const fw::MenuResource* context = res.FindMenu(171);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->popups.size(), 2u);
    EXPECT_EQ(context->popups[0].text, "<<PICK>>");
    EXPECT_EQ(context->popups[1].text, "<<INSERT>>");
}

}  // namespace
