// Plain-object frames and views for engine tests: they keep what the
// framework told them and delete themselves when destroyed, as windows do.
#pragma once

#include <algorithm>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Document.h"
#include "platform/core/Frame.h"
#include "platform/core/View.h"

namespace fwtest {

// What one UpdateAllViews told a view.  The object often lives in the
// caller's frame only while the views are told: `object` keeps its address
// (compare it, never read through it), `value` a copy of it when the test
// said what type the hint carries (CopyHintAs).
struct Update {
    fw::View* sender;
    long hint;
    const void* object;
    std::any value;
};

// The copiers of the hints whose object type a test named, by hint.
inline std::map<long, std::function<std::any(const void*)>>& HintCopiers()
{
    static std::map<long, std::function<std::any(const void*)>> copiers;
    return copiers;
}

// From now on fake views keep a copy of the T that `hint` carries (read it
// with std::any_cast<T>(update.value)).
template <class T>
void CopyHintAs(long hint)
{
    HintCopiers()[hint] = [](const void* object) {
        return object ? std::any(*static_cast<const T*>(object)) : std::any();
    };
}

class FakeView : public fw::View {
public:
    void OnInitialUpdate() override { ++initialUpdates; }
    void OnUpdate(fw::View* sender, long hint, const void* object) override
    {
        std::any value;
        const auto& copiers = HintCopiers();
        if (auto it = copiers.find(hint); it != copiers.end())
            value = it->second(object);
        updates.push_back({sender, hint, object, std::move(value)});
    }
    using fw::CommandTarget::OnCommand;
    using fw::CommandTarget::OnCommandEx;
    using fw::CommandTarget::OnUpdate;

    int initialUpdates = 0;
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
