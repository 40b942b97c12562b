// Command ids, handler tables and the command message that travels along the
// routing chain.
//
// Every menu item, toolbar button and accelerator is a numeric command id
// (resources/CommandIds.h).  An object that can handle commands derives from
// CommandTarget and binds ids or id ranges to handlers in its constructor:
//
//   OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
//   OnUpdate(ID_FILE_SAVE, [this](CommandUi& ui) { ui.Enable(IsModified()); });
//   OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](int id) { ... });
//
// A message is offered along a chain of targets (view -> document -> frame ->
// main frame -> application, an active docking frame first; see Frame.h and
// Application::RouteCommand); the first target with a matching handler takes
// it.  A command that no target handles is disabled.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw {

// The state of one command as the update handlers leave it; the UI maps it to
// the command's action (enabled, checked, radio mark, menu text).
struct CommandState {
    bool enabled = false;
    int check = 0;        // 0 unchecked, 1 checked, 2 indeterminate
    bool radio = false;   // check drawn as a radio mark
    std::optional<std::string> text;  // set only when a handler changed the text
};

// Passed to update handlers.  A handler that calls nothing leaves the command
// enabled (it was found, so someone owns it).
class CommandUi {
public:
    explicit CommandUi(int id) : m_id(id) {}
    int Id() const { return m_id; }

    void Enable(bool on = true) { m_state.enabled = on; m_enableSet = true; }
    void SetCheck(int check = 1) { m_state.check = check; }
    void SetRadio(bool on = true) { m_state.radio = on; m_state.check = on ? 1 : 0; }
    void SetText(std::string text) { m_state.text = std::move(text); }
    // The handler declines: routing goes on to the next target.
    void ContinueRouting() { m_continue = true; }

    const CommandState& State() const { return m_state; }
    bool EnableWasSet() const { return m_enableSet; }
    bool ContinueWasAsked() const { return m_continue; }
    void ResetContinue() { m_continue = false; }

private:
    int m_id;
    CommandState m_state;
    bool m_enableSet = false;
    bool m_continue = false;
};

// One message on its way along the chain.
struct CommandMessage {
    enum Kind {
        Execute,  // run the command's handler
        Update,   // run the command's update handler (ui is set)
        Probe,    // answer whether a command handler exists, without running it
    };
    Kind kind = Execute;
    int id = 0;
    CommandUi* ui = nullptr;
};

// Something that commands can be routed to: views, documents, frames, the
// application, docking bars.  Handlers are bound per object; the tables are
// searched from the latest binding back, so a derived class that binds an id
// again (in its constructor, after its base's) overrides the base's handler.
class CommandTarget {
public:
    CommandTarget() = default;
    virtual ~CommandTarget() = default;
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;

    // Offers the message to this target and the targets it routes to; true
    // when one of them handled it.  Overrides add targets before or after
    // DispatchOwn (a view adds its document, a frame its active view).
    virtual bool OnCmdMsg(CommandMessage& msg) { return DispatchOwn(msg); }

    // Convenience: routes an Execute message from this target.
    bool ExecuteCommand(int id);
    // Routes an Update message from this target; a command without any
    // handler on the route is disabled.
    CommandState QueryCommand(int id);

protected:
    // Looks the message up in this object's own tables only.
    bool DispatchOwn(CommandMessage& msg);

    void OnCommand(int id, std::function<void()> handler);
    void OnCommandRange(int first, int last, std::function<void(int id)> handler);
    // A handler that answers false lets the command go on to the next target.
    void OnCommandEx(int first, int last, std::function<bool(int id)> handler);
    void OnUpdate(int id, std::function<void(CommandUi&)> handler);
    void OnUpdateRange(int first, int last, std::function<void(CommandUi&)> handler);

private:
    struct CommandEntry {
        int first, last;
        std::function<bool(int)> handler;
    };
    struct UpdateEntry {
        int first, last;
        std::function<void(CommandUi&)> handler;
    };
    std::vector<CommandEntry> m_commands;
    std::vector<UpdateEntry> m_updates;
};

// Routes `id` through `route` (already ordered) as an update: the first target
// with an update handler decides; with none, the command is enabled exactly
// when some target on the route has a command handler for it.
CommandState QueryThrough(CommandTarget& route, int id);

}  // namespace fw
