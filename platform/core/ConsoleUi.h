// The user-interface backend of batch runs: messages and status texts go to a
// stream (standard error by default), questions get their default button,
// Esc is never pressed and file dialogs are cancelled.
#pragma once

#include <iosfwd>
#include <mutex>

#include "platform/core/Ui.h"

namespace fw {

class ConsoleUi : public Ui {
public:
    // `showStatus`: also print status texts (they are frequent).
    explicit ConsoleUi(std::ostream& out, bool showStatus = false);
    int MessageBox(const std::string& text, unsigned flags) override;
    void SetStatusText(const std::string& text) override;
    bool EscPressed() override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

private:
    std::ostream& m_out;
    bool m_showStatus;
    std::mutex m_mutex;
};

}  // namespace fw
