// The failure model: what each error shows at the boundary of a command.
#include <new>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/core/Ui.h"
#include "resources/ids/StringsPlatform.h"
#include "support/TestUi.h"

namespace {

// Pins down what a user sees when a command fails or asks a question. Callables that throw are
// passed to RunReportingErrors, which turns the exception into a false result and, unless the
// error is silent, one message box; a scripted UI records the box in place of a real one, and the
// tests read it back. The message-box tests use the same recorder to check which button answers
// when the script has no answer ready.
TEST(Errors, EachErrorShowsItsTextWithTheRightIcon)
{
    struct Case {
        std::function<void()> fail;
        std::string text;  // empty: nothing shown
        unsigned icon;
    } cases[] = {
        {[] { throw fw::IdError(IDS_SAVE_CHANGES); }, "Save changes to %1?", fw::MbIconWarning},
        {[] { throw fw::IdError(0); }, "", 0},
        {[] { throw fw::TextError("Unable to open file t.txt for saving table."); },
         "Unable to open file t.txt for saving table.", fw::MbIconWarning},
        {[] { throw fw::UserError(); }, "", 0},
        {[] { throw fw::FileError(fw::FileError::NotFound, "/p/a.mod"); }, "Cannot find /p/a.mod.", fw::MbIconError},
        {[] { throw fw::ArchiveError(fw::ArchiveError::EndOfFile, "/p/a.res"); },
         "Unexpected end of file while reading /p/a.res.", fw::MbIconError},
        {[] { throw fw::ArchiveError(fw::ArchiveError::BadIndex); },
         "Cannot read the file: it is damaged or not a file of this kind.", fw::MbIconError},
        {[] { throw fw::MemoryError(); }, "Out of memory.", fw::MbIconError},
        {[] { throw std::bad_alloc(); }, "Out of memory.", fw::MbIconError},
    };
    for (const Case& c : cases) {
        // Installed anew for each case, so the expected count of one message covers this case's
        // error alone.
        fw::ScriptedUi& ui = fw::InstallScriptedUi();
        EXPECT_FALSE(fw::RunReportingErrors(c.fail));
        std::vector<fw::ScriptedUi::Shown> shown = ui.Messages();
        // Silent errors, such as id 0 and UserError, still make the command return false; they
        // just show no box, so there is no shown[0] to look at.
        if (c.text.empty()) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        // ASSERT rather than EXPECT, because the next lines index shown[0] and would read past an
        // empty vector.
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].text, c.text);
        // The mask keeps bits 4 to 7 of the flags, where the icon sits, so the choice of buttons
        // does not disturb the comparison.
        EXPECT_EQ(shown[0].flags & 0xF0u, c.icon) << c.text;
    }
}

TEST(Errors, AMissingTextIsNeverASilentStop)
{
    fw::IdError e(987654);
    EXPECT_FALSE(e.IsSilent());
    // With no text to show for the id, the number itself must appear in the message, so that a
    // report can be traced to the id.
    EXPECT_NE(std::string(e.what()).find("987654"), std::string::npos);
    EXPECT_TRUE(fw::IdError(0).IsSilent());
}

TEST(Errors, SuccessShowsNothing)
{
    int ran = 0;
    EXPECT_TRUE(fw::RunReportingErrors([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(fw::TestUi().Messages().empty());
}

TEST(Errors, SystemErrorsMapToCauses)
{
    struct Case {
        int err;
        fw::FileError::Cause cause;
    } cases[] = {
        {ENOENT, fw::FileError::NotFound}, {EACCES, fw::FileError::AccessDenied}, {EROFS, fw::FileError::AccessDenied},
        {ENOSPC, fw::FileError::DiskFull}, {ENAMETOOLONG, fw::FileError::BadPath}, {EIO, fw::FileError::Generic},
    };
    for (const Case& c : cases) {
        fw::FileError e = fw::FileError::FromErrno(c.err, "f");
        EXPECT_EQ(e.GetCause(), c.cause) << c.err;
        // The cause alone loses detail: EACCES and EROFS both become AccessDenied, so the original
        // errno has to stay readable.
        EXPECT_EQ(e.OsError(), c.err);
    }
}

TEST(MessageBox, DefaultAnswersFollowTheDefaultButton)
{
    struct Case {
        unsigned flags;
        int answer;
    } cases[] = {
        {fw::MbOk, fw::AnswerOk},
        {fw::MbOkCancel | fw::MbDefButton2, fw::AnswerCancel},
        {fw::MbYesNoCancel, fw::AnswerYes},
        {fw::MbYesNoCancel | fw::MbDefButton3, fw::AnswerCancel},
        {fw::MbYesNo | fw::MbDefButton2, fw::AnswerNo},
        {fw::MbYesNo | fw::MbDefButton3, fw::AnswerYes},  // no third button: the first
        {fw::MbAbortRetryIgnore | fw::MbDefButton2, fw::AnswerRetry},
        {fw::MbRetryCancel, fw::AnswerRetry},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::DefaultAnswer(c.flags), c.answer) << c.flags;
}

TEST(MessageBox, ScriptedAnswersAndUnscriptedQuestions)
{
    fw::ScriptedUi& ui = fw::TestUi();
    // One answer for three boxes: the first question uses it up, the second falls back to its
    // default button and counts as unscripted, and the notice does not count, which leaves
    // Unscripted at 1.
    ui.PushAnswers({fw::AnswerNo});
    EXPECT_EQ(fw::ShowMessageId(IDS_SAVE_CHANGES, {"a.pbm"}, fw::MbYesNoCancel), fw::AnswerNo);
    EXPECT_EQ(fw::ShowMessage("Second?", fw::MbYesNo), fw::AnswerYes);  // unscripted: default button
    EXPECT_EQ(fw::ShowMessage("Note", fw::MbOk), fw::AnswerOk);        // a notice needs no script
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Save changes to a.pbm?", "Second?", "Note"}));
    EXPECT_EQ(ui.Unscripted(), 1);
}

}  // namespace
