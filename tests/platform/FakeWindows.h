// Plain-object frames and views for engine tests: they keep what the
// framework told them and delete themselves when destroyed, as windows do.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Document.h"
#include "platform/core/Frame.h"
#include "platform/core/View.h"

namespace fwtest {

struct Update {
    fw::View* sender;
    long hint;
    const void* object;
};

class FakeView : public fw::View {
public:
    void OnInitialUpdate() override { ++initialUpdates; }
    void OnUpdate(fw::View* sender, long hint, const void* object) override
    {
        updates.push_back({sender, hint, object});
        if (onUpdate)
            onUpdate(updates.back());
    }
    using fw::CommandTarget::OnCommand;
    using fw::CommandTarget::OnCommandEx;
    using fw::CommandTarget::OnUpdate;

    int initialUpdates = 0;
    // The object of an update is valid only during the call: a test that
    // reads it does so here.
    std::function<void(const Update&)> onUpdate;
    std::vector<Update> updates;
};

// Shared by the frame kinds: views owned by the frame, visibility, activation.
template <class Base>
class FakeFrameOf : public Base {
public:
    FakeFrameOf() { Live().push_back(this); }
    ~FakeFrameOf() override
    {
        // The views go first, as a window's children do; each leaves its document.
        while (!views.empty())
            views.pop_back();
        Live().erase(std::find(Live().begin(), Live().end(), this));
    }
    static std::vector<FakeFrameOf*>& Live()
    {
        static std::vector<FakeFrameOf*> live;
        return live;
    }

    FakeView* AddView(fw::Document* doc)
    {
        views.push_back(std::make_unique<FakeView>());
        FakeView* view = views.back().get();
        view->SetParentFrame(this);
        if (doc)
            doc->AddView(view);
        return view;
    }
    fw::View* GetActiveView() const override { return views.empty() ? nullptr : views.front().get(); }
    bool IsFrameVisible() const override { return visible; }
    void ActivateFrame() override
    {
        visible = true;
        ++activations;
    }
    void DestroyFrame() override { delete this; }
    void OnUpdateFrameTitle() override { ++titleUpdates; }
    using fw::CommandTarget::OnCommand;
    using fw::CommandTarget::OnUpdate;

    std::vector<std::unique_ptr<FakeView>> views;
    bool visible = false;
    int activations = 0;
    int titleUpdates = 0;
};

using FakeChildFrame = FakeFrameOf<fw::ChildFrame>;
using FakeDockingFrame = FakeFrameOf<fw::Frame>;

class FakeMainFrame : public fw::MainFrame {
public:
    fw::Frame* GetActiveChild() const override { return activeChild; }
    bool IsFrameVisible() const override { return true; }
    void DestroyFrame() override { destroyed = true; }
    using fw::CommandTarget::OnCommand;
    using fw::CommandTarget::OnUpdate;

    fw::Frame* activeChild = nullptr;
    bool destroyed = false;
};

}  // namespace fwtest
