// Menu, accelerator and toolbar scripts: reading, refusing broken scripts,
// and the program's own scripts being complete.
#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/qt/ResourceScript.h"

namespace {

// One script with all three block kinds is parsed once, and each block is then looked up by its
// number. The menu and the accelerators share number 7, so each kind must keep its own numbering.
TEST(ResourceScript, ReadsMenusAcceleratorsAndToolbars)
{
    // A raw string, so backslashes reach the parser as written: \t is two characters here, not a
    // tab, and Back\\slash holds two backslashes.
    const char* text = R"(# a comment
menu 7
  popup &File
    item 100 &Open...\tCtrl+O
    separator
    popup &More
      item 101 Back\\slash
    end
  end
end
accelerators 7
  key 102 Shift+F1
end
toolbar 9
  button 100
  separator
  control 300 140
end
)";
    const fw::ResourceScript s = fw::ParseResourceScript(text, "test.menu");
    const fw::MenuResource* menu = s.FindMenu(7);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->popups.size(), 1u);
    const fw::MenuEntry& file = menu->popups[0];
    EXPECT_EQ(file.text, "&File");
    // The item, the separator and the nested popup; the item inside that popup belongs to its own
    // children.
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].id, 100);
    EXPECT_EQ(fw::MenuItemLabel(file.children[0].text), "&Open...");
    EXPECT_EQ(fw::MenuItemAccelerator(file.children[0].text), "Ctrl+O");
    EXPECT_EQ(file.children[1].kind, fw::MenuEntry::Separator);
    // The script's two backslashes come out as one, which this ordinary literal has to escape.
    EXPECT_EQ(file.children[2].children.at(0).text, "Back\\slash");

    ASSERT_NE(s.FindAccelerators(7), nullptr);
    EXPECT_EQ(s.FindAccelerators(7)->keys.at(0).keys, "Shift+F1");
    const fw::ToolbarResource* bar = s.FindToolbar(9);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->entries.size(), 3u);
    EXPECT_EQ(bar->entries[2].kind, fw::ToolbarEntry::Control);
    EXPECT_EQ(bar->entries[2].width, 140);
}

TEST(ResourceScript, RefusesBrokenScriptsWithTheLine)
{
    // In the first case the only "end" closes the popup, so the menu is still open when the text
    // runs out after its fourth line, and the error names that line.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"menu 1\n  popup A\n    item 5 X\n  end\n", "line 4"},          // the menu's end is missing
        {"menu 1\n  item 5 X\nend\n", "line 2"},                          // items only inside popups
        {"menu x\nend\n", "line 1"},                                      // not a number
        {"menu 1\n  popup A\n    item -5 X\n  end\nend\n", "line 3"},     // negative id
        {"toolbar 1\n  control 5 0\nend\n", "line 2"},                    // zero width
        {"toolbar 1\n  button 5 extra\nend\n", "line 2"},                 // trailing text
        {"dialog 1\nend\n", "line 1"},                                    // unknown block
        {"menu 1\n  popup A\n    item 5\n  end\nend\n", "line 3"},        // an item without text
    };
    for (const auto& c : cases) {
        try {
            fw::ParseResourceScript(c.text, "bad.menu");
            // Reached only when the parser returns without throwing; the failure is not fatal, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const fw::TextError& e) {
            EXPECT_NE(e.Message().find(c.line), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("bad.menu"), std::string::npos);
        }
    }
}

TEST(ResourceScript, MergeRefusesAnIdDefinedTwice)
{
    // Both toolbars are empty, so the number 3 is all they have in common.
    fw::ResourceScript a = fw::ParseResourceScript("toolbar 3\nend\n", "a");
    EXPECT_THROW(a.Merge(fw::ParseResourceScript("toolbar 3\nend\n", "b")), fw::TextError);
}

TEST(ResourceScript, BuiltInScriptsHoldTheShellMenusAndEveryButtonHasAnImage)
{
    const fw::ResourceScript& s = fw::BuiltInResources();
    EXPECT_NE(s.FindMenu(128), nullptr);
    EXPECT_NE(s.FindMenu(129), nullptr);
    for (int id : {128, 148, 189}) {
        const fw::ToolbarResource* bar = s.FindToolbar(id);
        ASSERT_NE(bar, nullptr) << id;
        for (const fw::ToolbarEntry& e : bar->entries) {
            // Separators and controls are passed over; a button with id 100 needs
            // :/images/cmd-100.png in the Qt resources linked into the test.
            if (e.kind == fw::ToolbarEntry::Button) {
                EXPECT_TRUE(QFile::exists(QStringLiteral(":/images/cmd-%1.png").arg(e.id))) << e.id;
            }
        }
    }
}

}  // namespace
