// Who handles a command: view -> document -> frame -> main frame ->
// application, the active docking frame first, child frames refusing while
// it is active, and unhandled commands disabled.
#include <gtest/gtest.h>

#include "FakeWindows.h"
#include "platform/core/Application.h"

namespace {

using fwtest::FakeChildFrame;
using fwtest::FakeDockingFrame;
using fwtest::FakeMainFrame;

class LoggingDoc : public fw::Document {
public:
    LoggingDoc() { SetAutoDelete(false); }
    using fw::CommandTarget::OnCommand;
    using fw::CommandTarget::OnUpdate;
};

class LoggingApp : public fw::Application {
public:
    using fw::CommandTarget::OnCommand;
    using fw::CommandTarget::OnUpdate;
};

// The windows of a small session: a problem window in a docking frame and a
// data window in an MDI child, each with a view and a document.
class Routing : public testing::Test {
protected:
    Routing()
    {
        app.SetMainFrame(&main);
        dockFrame = new FakeDockingFrame;
        dockView = dockFrame->AddView(&dockDoc);
        childFrame = new FakeChildFrame;
        childView = childFrame->AddView(&childDoc);
        main.activeChild = childFrame;

        Bind(*dockView, 1, "dock view");
        Bind(dockDoc, 2, "dock doc");
        Bind(*dockFrame, 3, "dock frame");
        Bind(*childView, 1, "child view");
        Bind(*childView, 4, "child view");
        Bind(childDoc, 5, "child doc");
        Bind(*childFrame, 6, "child frame");
        Bind(*dockView, 7, "dock view");
        Bind(main, 7, "main");
        Bind(main, 8, "main");
        Bind(app, 8, "app");
        Bind(app, 9, "app");
    }
    ~Routing() override
    {
        delete dockFrame;
        delete childFrame;
        app.SetMainFrame(nullptr);
    }

    template <class T> void Bind(T& target, int id, std::string who)
    {
        target.OnCommand(id, [this, who] { handledBy = who; });
    }
    // Who runs `id` now; "" when nobody (and then the command is disabled).
    std::string Run(int id)
    {
        handledBy.clear();
        bool enabled = app.QueryCommand(id).enabled;
        bool handled = app.ExecuteCommand(id);
        EXPECT_EQ(enabled, handled) << "command " << id;
        EXPECT_EQ(handled, !handledBy.empty()) << "command " << id;
        return handledBy;
    }

    LoggingApp app;
    FakeMainFrame main;
    LoggingDoc dockDoc, childDoc;
    FakeDockingFrame* dockFrame;
    FakeChildFrame* childFrame;
    fwtest::FakeView* dockView;
    fwtest::FakeView* childView;
    std::string handledBy;
};

TEST_F(Routing, TableOfWhoHandlesWhat)
{
    struct Row {
        int id;
        const char* dockingActive;
        const char* childActive;
        const char* nothingActive;
    } table[] = {
        {1, "dock view", "child view", ""},
        {2, "dock doc", "", ""},
        {3, "dock frame", "", ""},
        {4, "", "child view", ""},  // the child refuses while the docking frame is active
        {5, "", "child doc", ""},
        {6, "", "child frame", ""},
        {7, "dock view", "main", "main"},
        {8, "main", "main", "main"},
        {9, "app", "app", "app"},
        {10, "", "", ""},  // nobody: disabled
    };
    for (const Row& row : table) {
        main.SetActiveDockingFrame(dockFrame);
        EXPECT_EQ(Run(row.id), row.dockingActive) << "docking frame active, command " << row.id;
        main.SetActiveDockingFrame(nullptr);
        EXPECT_EQ(Run(row.id), row.childActive) << "child active, command " << row.id;
        main.activeChild = nullptr;
        EXPECT_EQ(Run(row.id), row.nothingActive) << "nothing active, command " << row.id;
        main.activeChild = childFrame;
    }
}

TEST_F(Routing, ChildFrameRefusesEvenWhenAskedDirectly)
{
    main.SetActiveDockingFrame(dockFrame);
    EXPECT_FALSE(childFrame->ExecuteCommand(4));
    EXPECT_FALSE(childFrame->QueryCommand(4).enabled);
    main.SetActiveDockingFrame(nullptr);
    EXPECT_TRUE(childFrame->ExecuteCommand(4));
}

TEST_F(Routing, ADestroyedDockingFrameLeavesTheRoute)
{
    main.SetActiveDockingFrame(dockFrame);
    delete dockFrame;
    dockFrame = nullptr;
    EXPECT_EQ(main.GetActiveDockingFrame(), nullptr);
    EXPECT_EQ(Run(4), "child view");
}

TEST_F(Routing, UpdateHandlersDecideAlongTheRoute)
{
    main.SetActiveDockingFrame(nullptr);
    // The view can run 11, but the document's update handler disables it first.
    Bind(*childView, 11, "child view");
    childDoc.OnUpdate(11, [](fw::CommandUi& ui) { ui.Enable(false); });
    EXPECT_FALSE(app.QueryCommand(11).enabled);

    // A handler that passes the update on: the next one decides.
    childView->OnUpdate(12, [](fw::CommandUi& ui) {
        ui.SetCheck(1);
        ui.ContinueRouting();
    });
    main.OnUpdate(12, [](fw::CommandUi& ui) { ui.SetText("From main"); });
    fw::CommandState s = app.QueryCommand(12);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.check, 1);
    EXPECT_EQ(s.text, "From main");

    // An update handler with nothing to say leaves the command enabled.
    main.OnUpdate(13, [](fw::CommandUi&) {});
    EXPECT_TRUE(app.QueryCommand(13).enabled);

    // A radio mark is a check.
    main.OnUpdate(14, [](fw::CommandUi& ui) { ui.SetRadio(); });
    EXPECT_TRUE(app.QueryCommand(14).radio);
    EXPECT_EQ(app.QueryCommand(14).check, 1);
}

TEST_F(Routing, RangesLaterBindingsAndDeclinedCommands)
{
    main.SetActiveDockingFrame(nullptr);
    std::vector<int> seen;
    childView->OnCommandEx(20, 29, [&](int id) {
        seen.push_back(id);
        if (id % 2 != 0)
            return false;  // odd ids declined: routing goes on
        handledBy = "child view range";
        return true;
    });
    Bind(main, 21, "main");
    EXPECT_EQ(Run(20), "child view range");
    EXPECT_EQ(Run(21), "main");
    EXPECT_EQ(seen, (std::vector<int>{20, 21}));  // updates only probe: handlers do not run

    // A later binding of the same id overrides the earlier one (derived over base).
    Bind(*childView, 1, "child view, overridden");
    EXPECT_EQ(Run(1), "child view, overridden");
}

TEST_F(Routing, AHandlerMayCloseItsOwnTarget)
{
    main.SetActiveDockingFrame(nullptr);
    childFrame->OnCommand(30, [this] {
        delete childFrame;  // a Close command destroys the window it came through
        childFrame = nullptr;
        main.activeChild = nullptr;
    });
    EXPECT_TRUE(app.ExecuteCommand(30));
    EXPECT_EQ(childFrame, nullptr);
}

}  // namespace
