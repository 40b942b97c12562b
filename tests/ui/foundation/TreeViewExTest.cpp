// The tree view with item objects, driven as a user drives it: the item's
// object decides the editing, the default action, the commands and the
// context menu; the in-place editor takes the Edit commands while it is open.
#include "foundation/ui/TreeViewEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "resources/CommandIds.h"
#include "ui/foundation/PopupTestSupport.h"
#include "ui/platform/QtWarnings.h"

namespace {

void Pump()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

void SendKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// An item object that records what the tree asks of it.
class TestItem : public CTreeItem {
public:
    explicit TestItem(int menu = 0) : CTreeItem(menu) {}
    int BeginLabelEdit(CTreeItemRecord& record) override
    {
        record.editLimitBytes = limit;
        return refuse;
    }
    void EndLabelEdit(CTreeItemRecord& record) override { ended.push_back(record.text); }
    void OnUpdateCommand(fw::CommandUi& ui) override { ui.Enable(true); }
    void OnCommand(int id) override { commands.push_back(id); }
    int DefaultAction() override
    {
        ++defaults;
        // As a modal sheet does: the event loop turns while the action runs.
        if (holdMs > 0)
            QTest::qWait(holdMs);
        return answer;
    }

    int refuse = 0;
    int limit = 0;
    int answer = 0;
    int holdMs = 0;
    int defaults = 0;
    std::vector<std::optional<QString>> ended;
    std::vector<int> commands;
};

class TreeViewExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.resize(300, 200);
        tree.show();
        tree.activateWindow();
        branch = tree.InsertItem(&branchItem, QStringLiteral("Branch"), 0, 0, nullptr);
        leaf = tree.InsertItem(&leafItem, QStringLiteral("Leaf"), 0, 0, branch);
        branch->setExpanded(true);
        Pump();
    }

    QPoint TextPoint(QTreeWidgetItem* item) const
    {
        const QRect r = tree.visualItemRect(item);
        return QPoint(r.left() + tree.iconSize().width() + 10, r.center().y());
    }

    CTreeViewEx tree;
    TestItem branchItem{IDR_LABEL_CONTEXT_MENU};
    TestItem leafItem;
    QTreeWidgetItem* branch = nullptr;
    QTreeWidgetItem* leaf = nullptr;
};

}  // namespace

TEST_F(TreeViewExTest, InsertingBindsTheObjectAndSortsIgnoringCaseThenByBytes)
{
    EXPECT_EQ(branchItem.m_hItem, branch);
    EXPECT_EQ(branchItem.m_pTree, &tree);
    EXPECT_EQ(CTreeViewEx::ItemObject(leaf), &leafItem);

    TestItem shared;
    for (const char* name : {"beta", "Alpha", "alpha", "Gamma", "ALPHA", "b"})
        tree.InsertItem(&shared, QString::fromUtf8(name), 0, 0, leaf, CTreeViewEx::InsertAt::Sorted);
    QStringList order;
    for (int i = 0; i < leaf->childCount(); ++i)
        order << leaf->child(i)->text(0);
    EXPECT_EQ(order, (QStringList{"ALPHA", "Alpha", "alpha", "b", "beta", "Gamma"}));
    EXPECT_EQ(shared.m_hItem->text(0), QStringLiteral("b")) << "the object knows the item it was bound to last";

    tree.DeleteChildren(leaf);
    EXPECT_EQ(leaf->childCount(), 0);
    tree.setCurrentItem(leaf);
    EXPECT_EQ(tree.GetSelectedItem(), &leafItem);
}

TEST_F(TreeViewExTest, TheObjectMayRefuseTheEditAndGetsTheTextWhileTheTreeKeepsItsOwn)
{
    leafItem.refuse = 1;
    EXPECT_FALSE(tree.EditLabel(leaf));
    EXPECT_FALSE(tree.IsEditing());

    // A plain item object refuses too: its items cannot be renamed.
    CTreeItem plain;
    QTreeWidgetItem* fixed = tree.InsertItem(&plain, QStringLiteral("Fixed"), 0, 0, branch);
    EXPECT_FALSE(tree.EditLabel(fixed));

    leafItem.refuse = 0;
    ASSERT_TRUE(tree.EditLabel(leaf));
    QLineEdit* edit = tree.EditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Leaf"));
    edit->setText(QStringLiteral("Renamed"));
    SendKey(edit, Qt::Key_Return);
    Pump();
    EXPECT_FALSE(tree.IsEditing());
    ASSERT_EQ(leafItem.ended.size(), 1u);
    EXPECT_EQ(leafItem.ended[0], QStringLiteral("Renamed"));
    EXPECT_EQ(leaf->text(0), QStringLiteral("Leaf")) << "the tree never takes the text itself";

    // Esc ends the edit with no text.
    ASSERT_TRUE(tree.EditLabel(leaf));
    SendKey(tree.EditControl(), Qt::Key_Escape);
    Pump();
    ASSERT_EQ(leafItem.ended.size(), 2u);
    EXPECT_FALSE(leafItem.ended[1].has_value());

    // Starting with a given text: all of it selected.
    const QString rejected = QStringLiteral("Taken");
    ASSERT_TRUE(tree.EditLabel(leaf, &rejected));
    EXPECT_EQ(tree.EditControl()->text(), rejected);
    EXPECT_EQ(tree.EditControl()->selectedText(), rejected);
    SendKey(tree.EditControl(), Qt::Key_Escape);
    Pump();
}

TEST_F(TreeViewExTest, TheEditorStopsAtTheByteLimitNotTheCharacterCount)
{
    leafItem.limit = 16;
    ASSERT_TRUE(tree.EditLabel(leaf));
    QLineEdit* edit = tree.EditControl();
    edit->clear();
    // Two bytes each in UTF-8: eight fit, the ninth is refused.
    for (int i = 0; i < 10; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xc3\xa4"));
        QApplication::sendEvent(edit, &key);
    }
    EXPECT_EQ(edit->text().size(), 8);
    EXPECT_EQ(edit->text().toUtf8().size(), 16);
    edit->insert(QStringLiteral("x"));
    EXPECT_EQ(edit->text().toUtf8().size(), 16);
    // A zero byte would end the name inside its field: refused too.
    edit->clear();
    edit->insert(QString(QChar(0)));
    EXPECT_TRUE(edit->text().isEmpty());
    SendKey(edit, Qt::Key_Escape);
    Pump();
}

TEST_F(TreeViewExTest, DeleteFromTheEditMenuWhileEditingRemovesOneCharacter)
{
    ASSERT_TRUE(tree.EditLabel(leaf));
    QLineEdit* edit = tree.EditControl();
    edit->setText(QStringLiteral("abc"));
    edit->setCursorPosition(0);
    EXPECT_TRUE(tree.QueryCommand(ID_EDIT_CLEAR).enabled);
    EXPECT_FALSE(tree.QueryCommand(ID_EDIT_COPY).enabled) << "nothing selected";
    EXPECT_TRUE(tree.ExecuteCommand(ID_EDIT_CLEAR));
    EXPECT_EQ(edit->text(), QStringLiteral("bc"));
    EXPECT_TRUE(leafItem.commands.empty()) << "the item was not deleted";
    edit->selectAll();
    EXPECT_TRUE(tree.QueryCommand(ID_EDIT_COPY).enabled);
    SendKey(edit, Qt::Key_Escape);
    Pump();

    // Not editing: the caret item's object takes the command.
    tree.setCurrentItem(leaf);
    EXPECT_TRUE(tree.ExecuteCommand(ID_EDIT_CLEAR));
    EXPECT_TRUE(tree.ExecuteCommand(ID_ITEM_RENAME));
    EXPECT_EQ(leafItem.commands, (std::vector<int>{ID_EDIT_CLEAR, ID_ITEM_RENAME}));

    // A plain object shows every routed command disabled.
    CTreeItem plain;
    tree.setCurrentItem(tree.InsertItem(&plain, QStringLiteral("Plain"), 0, 0, branch));
    for (int id : {ID_EDIT_CLEAR, ID_EDIT_COPY, ID_EDIT_PASTE, ID_ITEM_NEW, ID_ITEM_PROPERTIES, ID_ITEM_RENAME})
        EXPECT_FALSE(tree.QueryCommand(id).enabled) << id;
}

TEST_F(TreeViewExTest, DefaultActionZeroTogglesTheBranchAndNonZeroDoesNot)
{
    struct Case {
        int answer;
        bool toggles;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        branchItem.answer = c.answer;
        tree.setCurrentItem(nullptr);
        const bool before = branch->isExpanded();
        const QPoint at = TextPoint(branch);
        SendMouse(tree.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(tree.viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
        SendMouse(tree.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        SendMouse(tree.viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
        Pump();
        EXPECT_EQ(branch->isExpanded() != before, c.toggles) << "answer " << c.answer;
    }
    EXPECT_EQ(branchItem.defaults, 2);

    // Enter runs the same action.
    tree.setFocus();
    tree.setCurrentItem(leaf);
    SendKey(&tree, Qt::Key_Return);
    EXPECT_EQ(leafItem.defaults, 1);
}

// A click on the selected item renames it once the double-click interval has
// passed with no second click; a double click runs the default action alone,
// also when the action keeps the event loop turning past that interval (as a
// sheet does).  Nothing is printed either way.
TEST_F(TreeViewExTest, AClickOnTheSelectedItemRenamesItOnlyWhenNoDoubleClickFollows)
{
    const int interval = QApplication::doubleClickInterval();
    struct Case {
        const char* what;
        bool doubleClick;
        int answer;  // the default action's
        int holdMs;  // how long the default action runs
        int refuse;  // the object's answer to BeginLabelEdit
        bool renames;
    };
    const Case cases[] = {
        {"single click", false, 1, 0, 0, true},
        {"single click, renaming refused", false, 1, 0, 1, false},
        {"double click handled by the action", true, 1, 0, 0, false},
        {"double click, the action outlasts the interval", true, 1, interval + 200, 0, false},
        {"double click left to the tree", true, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leafItem.answer = c.answer;
        leafItem.holdMs = c.holdMs;
        leafItem.refuse = c.refuse;
        leafItem.defaults = 0;
        tree.setCurrentItem(leaf);
        Pump();
        ASSERT_TRUE(leaf->isSelected());
        QtWarnings warnings;
        const QPoint at = TextPoint(leaf);
        // What a real double click delivers: press, release, double click, release.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (c.doubleClick) {
            QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
        EXPECT_FALSE(tree.IsEditing()) << "a second click may still come";
        EXPECT_EQ(leafItem.defaults, c.doubleClick ? 1 : 0);
        QTest::qWait(interval + 200);
        EXPECT_EQ(tree.IsEditing(), c.renames);
        if (c.renames && tree.IsEditing()) {
            EXPECT_EQ(tree.EditControl()->text(), QStringLiteral("Leaf"));
        }
        EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
        if (QLineEdit* edit = tree.EditControl()) {
            SendKey(edit, Qt::Key_Escape);
            Pump();
        }
    }
}

TEST_F(TreeViewExTest, TheContextMenuOpensOnReleaseOverAnItemOnly)
{
    // The press alone shows nothing (a right-button drag may start).
    {
        popuptest::PopupAnswer answer(popuptest::kEsc);
        SendMouse(tree.viewport(), QEvent::MouseButtonPress, TextPoint(branch), Qt::RightButton);
        Pump();
        EXPECT_FALSE(answer.Shown());
    }
    {
        popuptest::PopupAnswer answer(ID_ITEM_RENAME);
        SendMouse(tree.viewport(), QEvent::MouseButtonRelease, TextPoint(branch), Qt::RightButton);
        Pump();
        ASSERT_TRUE(answer.Shown());
        EXPECT_EQ(answer.Items().size(), 7u);
        EXPECT_EQ(tree.currentItem(), branch);
        EXPECT_EQ(branchItem.commands, std::vector<int>{ID_ITEM_RENAME});
    }
    // Empty space, an object without a menu (only selected), an open editor: no menu.
    {
        popuptest::PopupAnswer answer(popuptest::kEsc);
        tree.ShowContextMenu(QPoint(tree.viewport()->width() - 5, tree.viewport()->height() - 5));
        tree.ShowContextMenu(TextPoint(leaf));
        Pump();
        EXPECT_FALSE(answer.Shown());
        EXPECT_EQ(tree.currentItem(), leaf);
    }
    ASSERT_TRUE(tree.EditLabel(leaf));
    {
        popuptest::PopupAnswer answer(popuptest::kEsc);
        tree.ShowContextMenu(TextPoint(branch));
        Pump();
        EXPECT_FALSE(answer.Shown());
    }
    SendKey(tree.EditControl(), Qt::Key_Escape);
    Pump();
}
