#include "platform/core/Command.h"

namespace fw {

bool CommandTarget::DispatchOwn(CommandMessage& msg)
{
    // Handlers run from copies: a handler may close (delete) this target or
    // bind new handlers, and neither may pull the table from under the call.
    switch (msg.kind) {
    case CommandMessage::Execute:
        for (std::size_t i = m_commands.size(); i-- > 0;) {
            if (msg.id < m_commands[i].first || msg.id > m_commands[i].last)
                continue;
            std::function<bool(int)> handler = m_commands[i].handler;
            if (handler(msg.id))
                return true;  // `this` may be gone: touch nothing
        }
        return false;
    case CommandMessage::Probe:
        for (const CommandEntry& e : m_commands)
            if (msg.id >= e.first && msg.id <= e.last)
                return true;
        return false;
    case CommandMessage::Update:
        if (!msg.ui)
            return false;
        for (std::size_t i = m_updates.size(); i-- > 0;) {
            if (i >= m_updates.size() || msg.id < m_updates[i].first || msg.id > m_updates[i].last)
                continue;
            std::function<void(CommandUi&)> handler = m_updates[i].handler;
            msg.ui->ResetContinue();
            handler(*msg.ui);
            if (!msg.ui->ContinueWasAsked())
                return true;
        }
        return false;
    }
    return false;
}

void CommandTarget::OnCommand(int id, std::function<void()> handler)
{
    m_commands.push_back({id, id, [h = std::move(handler)](int) {
                              h();
                              return true;
                          }});
}

void CommandTarget::OnCommandRange(int first, int last, std::function<void(int)> handler)
{
    m_commands.push_back({first, last, [h = std::move(handler)](int id) {
                              h(id);
                              return true;
                          }});
}

void CommandTarget::OnCommandEx(int first, int last, std::function<bool(int)> handler)
{
    m_commands.push_back({first, last, std::move(handler)});
}

void CommandTarget::OnUpdate(int id, std::function<void(CommandUi&)> handler)
{
    m_updates.push_back({id, id, std::move(handler)});
}

void CommandTarget::OnUpdateRange(int first, int last, std::function<void(CommandUi&)> handler)
{
    m_updates.push_back({first, last, std::move(handler)});
}

bool CommandTarget::ExecuteCommand(int id)
{
    CommandMessage msg{CommandMessage::Execute, id, nullptr};
    return OnCmdMsg(msg);
}

CommandState CommandTarget::QueryCommand(int id)
{
    return QueryThrough(*this, id);
}

CommandState QueryThrough(CommandTarget& route, int id)
{
    CommandUi ui(id);
    // An update handler that does not say otherwise leaves the command enabled.
    ui.Enable(true);
    CommandMessage msg{CommandMessage::Update, id, &ui};
    if (route.OnCmdMsg(msg))
        return ui.State();
    // No update handler took it: enabled exactly when someone would run it.
    CommandUi plain(id);
    CommandMessage probe{CommandMessage::Probe, id, nullptr};
    plain.Enable(route.OnCmdMsg(probe));
    return plain.State();
}

}  // namespace fw
