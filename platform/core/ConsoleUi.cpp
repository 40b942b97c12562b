#include "platform/core/ConsoleUi.h"

#include <ostream>

namespace fw {

ConsoleUi::ConsoleUi(std::ostream& out, bool showStatus) : m_out(out), m_showStatus(showStatus) {}

int ConsoleUi::MessageBox(const std::string& text, unsigned flags)
{
    // Nobody can answer in a batch run: the box's default button, as an
    // unattended dialog would give.
    int answer = DefaultAnswer(flags);
    std::lock_guard lock(m_mutex);
    const unsigned icon = flags & 0xF0u;
    const char* kind = icon == MbIconError ? "error" : icon == MbIconQuestion ? "question"
                     : icon == MbIconInformation ? "note" : "warning";
    m_out << kind << ": " << text << '\n';
    m_out.flush();
    return answer;
}

void ConsoleUi::SetStatusText(const std::string& text)
{
    if (!m_showStatus || text.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_out << text << '\n';
    m_out.flush();
}

}  // namespace fw
