/*
 * Holds the one installed backend and sends message boxes to it. GetUi normally reads an atomic
 * pointer without locking, and takes the mutex only to create a console backend when none is
 * installed; SetUi changes the owner and the pointer under that same mutex. A reference from GetUi
 * lasts only as long as its backend, so a swap must not overlap calls still using the old one.
 */
#include "platform/core/Ui.h"

#include <atomic>
#include <iostream>
#include <mutex>

#include "platform/core/ConsoleUi.h"
#include "platform/core/StringTable.h"

namespace fw {

namespace {

std::mutex g_uiMutex;
std::unique_ptr<Ui> g_ui;
std::atomic<Ui*> g_current{nullptr};

}  // namespace

Ui& GetUi()
{
    if (Ui* ui = g_current.load())
        return *ui;
    // Nothing installed yet: report on standard error rather than lose a message.
    std::lock_guard lock(g_uiMutex);
    // Checked again under the lock, since another thread may have installed a backend in the
    // meantime.
    if (!g_ui) {
        g_ui = std::make_unique<ConsoleUi>(std::cerr);
        g_current.store(g_ui.get());
    }
    return *g_ui;
}

std::unique_ptr<Ui> SetUi(std::unique_ptr<Ui> ui)
{
    std::lock_guard lock(g_uiMutex);
    std::unique_ptr<Ui> old = std::move(g_ui);
    g_ui = std::move(ui);
    g_current.store(g_ui.get());
    return old;
}

int ShowMessage(const std::string& text, unsigned flags)
{
    return GetUi().MessageBox(text, flags);
}

int ShowMessageId(int id, unsigned flags)
{
    return ShowMessageId(id, {}, flags);
}

int ShowMessageId(int id, const std::vector<std::string>& args, unsigned flags)
{
    std::string text = FormatId(id, args);
    if (text.empty())
        text = FormatPrintf("Message %d.", id);  // a missing text still shows that something happened
    return GetUi().MessageBox(text, flags);
}

int DefaultAnswer(unsigned flags)
{
    // The buttons of each set, left to right.
    static const int kButtons[][3] = {
        {AnswerOk, 0, 0},                          // MbOk
        {AnswerOk, AnswerCancel, 0},               // MbOkCancel
        {AnswerAbort, AnswerRetry, AnswerIgnore},  // MbAbortRetryIgnore
        {AnswerYes, AnswerNo, AnswerCancel},       // MbYesNoCancel
        {AnswerYes, AnswerNo, 0},                  // MbYesNo
        {AnswerRetry, AnswerCancel, 0},            // MbRetryCancel
    };
    unsigned set = flags & 0xFu;
    // Keeps the row inside the table: sets 6 to 15 have no buttons listed.
    if (set > MbRetryCancel)
        set = MbOk;
    int index = (flags & MbDefButton3) ? 2 : (flags & MbDefButton2) ? 1 : 0;
    int answer = kButtons[set][index];
    // A default button that the set lacks falls back to the first: MbOkCancel | MbDefButton3 finds
    // 0 and answers AnswerOk.
    return answer != 0 ? answer : kButtons[set][0];
}

}  // namespace fw
