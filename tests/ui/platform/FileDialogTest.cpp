// The program's file dialogs (fw::QtUi on Qt's own dialog): a name typed
// without extension gets the extension of the type selected when the user
// accepts, before the dialog looks for the file (open) or asks whether to
// replace it (save); the caller learns which type was chosen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Ui.h"
#include "platform/qt/QtUi.h"
#include "support/TempDir.h"
#include "ui/platform/FileDialogDriver.h"

namespace {

const char* const kPictureTypes = "Enhanced Metafile (*.emf);;Windows 3.x Metafile (*.wmf);;All Files (*)";

class FileDialogTest : public testing::Test {
protected:
    FileDialogTest() : m_previous(fw::SetUi(std::make_unique<fw::QtUi>())) {}
    ~FileDialogTest() override
    {
        fw::SetUi(std::move(m_previous));
        QApplication::processEvents();
    }

    // A save dialog proposing `name` in the test's folder.
    static fw::FileDialogRequest Save(const char* filter, const char* defaultExt)
    {
        fw::FileDialogRequest request;
        request.title = "Save Picture";
        request.filter = filter;
        request.defaultExt = defaultExt;
        return request;
    }

    fwtest::TempDir dir;

private:
    std::unique_ptr<fw::Ui> m_previous;
};

TEST_F(FileDialogTest, ABareNameGetsTheExtensionOfTheTypeChosen)
{
    struct Case {
        int type;
        const char* typed;
        const char* chosen;
    };
    // "All Files" names no extension of its own: the caller's default.
    for (const Case& c : {Case{1, "", "acwire.emf"}, Case{2, "", "acwire.wmf"}, Case{3, "", "acwire.emf"},
                          Case{2, "other", "other.wmf"}, Case{2, "notes.txt", "notes.txt"}}) {
        FileDialogDriver user(FileDialogAct().Type(c.type).Name(c.typed));
        std::string path = dir / "acwire";
        fw::FileDialogRequest request = Save(kPictureTypes, ".emf");
        ASSERT_TRUE(fw::GetUi().RunFileDialog(path, request)) << c.chosen;
        EXPECT_EQ(user.proposed, "acwire");
        EXPECT_EQ(user.typeAtStart, "Enhanced Metafile (*.emf)");
        EXPECT_EQ(path, dir / c.chosen);
        EXPECT_EQ(request.filterIndex, c.type) << c.chosen;
        EXPECT_TRUE(user.questions.isEmpty()) << c.chosen;
    }
}

TEST_F(FileDialogTest, ReplacingAnExistingFileIsAskedOnceAboutTheCompletedName)
{
    fwtest::WriteBytes(dir / "sol.txt", "old table");
    std::string path = dir / "sol";
    {
        // No: the file stays as it was and the user cancels the dialog.
        FileDialogDriver user(FileDialogAct().Answer(QMessageBox::No));
        EXPECT_FALSE(fw::GetUi().PromptFileName(path, false, "Save Table", "Text File (*.txt)", ".txt"));
        ASSERT_EQ(user.questions.size(), 1);
        EXPECT_EQ(user.questions[0], "sol.txt already exists.\nDo you want to replace it?");
        EXPECT_TRUE(user.gaveUp);
        EXPECT_EQ(fwtest::ReadBytes(dir / "sol.txt"), "old table");
    }
    {
        FileDialogDriver user(FileDialogAct().Answer(QMessageBox::Yes));
        ASSERT_TRUE(fw::GetUi().PromptFileName(path, false, "Save Table", "Text File (*.txt)", ".txt"));
        EXPECT_EQ(user.questions.size(), 1);
        EXPECT_EQ(path, dir / "sol.txt");
    }
    {
        // The second type: asked about its own file, which does not exist.
        FileDialogDriver user(FileDialogAct().Type(2).Answer(QMessageBox::No));
        path = dir / "sol";
        fw::FileDialogRequest request = Save("Text File (*.txt);;Binary File (*.dat)", ".txt");
        ASSERT_TRUE(fw::GetUi().RunFileDialog(path, request));
        EXPECT_TRUE(user.questions.isEmpty());
        EXPECT_EQ(path, dir / "sol.dat");
    }
}

// A name the caller refuses (the file of another open document) is refused
// over the dialog, which stays up for another name: the replace question
// never comes for it.  A name the caller lets go is asked about as before.
TEST_F(FileDialogTest, ARefusedNameKeepsTheDialogAndIsNeverOfferedForReplacing)
{
    fwtest::WriteBytes(dir / "sol.txt", "old table");
    std::vector<std::string> judged;
    for (const bool refuse : {true, false}) {
        FileDialogDriver user(FileDialogAct().Answer(QMessageBox::Yes));
        std::string path = dir / "sol";
        fw::FileDialogRequest request = Save("Text File (*.txt)", ".txt");
        judged.clear();
        request.refuseName = [&](const std::string& name) {
            judged.push_back(name);
            if (refuse)
                fw::ShowMessage("refused " + name, fw::MbOk | fw::MbIconWarning);
            return refuse;
        };
        EXPECT_EQ(fw::GetUi().RunFileDialog(path, request), !refuse);
        EXPECT_EQ(judged, std::vector<std::string>{dir / "sol.txt"}) << "the completed name";
        if (refuse) {
            EXPECT_EQ(user.questions, QStringList{QString::fromStdString("refused " + (dir / "sol.txt"))});
            EXPECT_TRUE(user.gaveUp) << "the dialog stayed for another name";
        } else {
            EXPECT_EQ(user.questions, QStringList{"sol.txt already exists.\nDo you want to replace it?"});
            EXPECT_EQ(path, dir / "sol.txt");
        }
    }
    EXPECT_EQ(fwtest::ReadBytes(dir / "sol.txt"), "old table");
}

TEST_F(FileDialogTest, AFileThatIsMergedRatherThanReplacedIsNotAskedAbout)
{
    fwtest::WriteBytes(dir / "coax.sst", "settings");
    FileDialogDriver user(FileDialogAct().Answer(QMessageBox::No));
    std::string path = dir / "coax";
    fw::FileDialogRequest request = Save("Saved postprocessor's settings (*.sst)", ".sst");
    request.overwritePrompt = false;
    ASSERT_TRUE(fw::GetUi().RunFileDialog(path, request));
    EXPECT_TRUE(user.questions.isEmpty());
    EXPECT_EQ(path, dir / "coax.sst");
}

TEST_F(FileDialogTest, AnOpenDialogFindsABareNameWithTheSelectedTypesExtension)
{
    fwtest::WriteBytes(dir / "coax.sst", "settings");
    fwtest::WriteBytes(dir / "coax.txt", "other");
    FileDialogDriver user{FileDialogAct()};
    std::string path = dir / "coax";
    ASSERT_TRUE(fw::GetUi().PromptFileName(path, true, "Restore Settings", "Saved postprocessor's settings (*.sst)",
                                           ".sst"));
    EXPECT_EQ(user.proposed, "coax");
    EXPECT_TRUE(user.questions.isEmpty()) << user.questions.join('\n').toStdString();
    EXPECT_EQ(path, dir / "coax.sst");

    // A name that is not there under the selected type is still not found.
    FileDialogDriver missing(FileDialogAct().Name("wire"));
    path = dir / "coax";
    EXPECT_FALSE(fw::GetUi().PromptFileName(path, true, "Restore Settings",
                                            "Saved postprocessor's settings (*.sst)", ".sst"));
    EXPECT_EQ(missing.questions.size(), 1);
    EXPECT_TRUE(missing.gaveUp);
}

TEST_F(FileDialogTest, AnOpenDialogOffersOpenForABareNameWhoseFileExistsUnderTheSelectedType)
{
    fwtest::WriteBytes(dir / "acwire.sst", "settings");
    fwtest::WriteBytes(dir / "wire.txt", "table");
    struct Case {
        const char* proposed;
        FileDialogAct act;
        // Open enabled when the dialog comes up, after the name is typed, after the type is chosen.
        bool atStart;
        std::optional<bool> afterName;
        std::optional<bool> afterType;
        const char* opened;  // nullptr: not found
    };
    for (const Case& c : {
             Case{"acwire", FileDialogAct(), true, {}, {}, "acwire.sst"},
             Case{"coax", FileDialogAct().Name("acwire"), false, true, {}, "acwire.sst"},
             Case{"coax", FileDialogAct(), false, {}, {}, nullptr},
             // There only as the second type's file.
             Case{"coax", FileDialogAct().Name("wire").ThenType(2), false, false, true, "wire.txt"},
             Case{"wire", FileDialogAct().Type(2), false, {}, true, "wire.txt"},
             Case{"acwire", FileDialogAct().ThenType(2), true, {}, false, nullptr},
         }) {
        const std::string what = "proposed " + std::string(c.proposed) + ", typed " + c.act.name.toStdString() +
                                 ", type " + std::to_string(c.act.type) + " then " +
                                 std::to_string(c.act.typeAfterName);
        FileDialogDriver user(c.act);
        std::string path = dir / c.proposed;
        fw::FileDialogRequest request;
        request.open = true;
        request.title = "Restore Status";
        request.filter = "Saved postprocessor's settings (*.sst);;Text File (*.txt)";
        request.defaultExt = ".sst";
        const bool opened = fw::GetUi().RunFileDialog(path, request);
        ASSERT_TRUE(user.Shown()) << what;
        EXPECT_EQ(user.proposed, c.proposed) << what;
        EXPECT_EQ(user.acceptAtStart, c.atStart) << what;
        EXPECT_EQ(user.acceptAfterName, c.afterName) << what;
        EXPECT_EQ(user.acceptAfterType, c.afterType) << what;
        // Return does what the button says.
        EXPECT_EQ(opened, c.opened != nullptr) << what;
        if (c.opened)
            EXPECT_EQ(path, dir / c.opened) << what;
        else
            EXPECT_EQ(user.questions.size(), 1) << what;
    }
}

TEST(FileDialogTypes, TheExtensionATypeGivesABareName)
{
    EXPECT_EQ(fw::FilterSuffix("Enhanced Metafile (*.emf)"), "emf");
    EXPECT_EQ(fw::FilterSuffix("Pictures (*.png *.jpg)"), "png");
    EXPECT_EQ(fw::FilterSuffix("All Files (*)"), "");
    EXPECT_EQ(fw::FilterSuffix("Everything (*.*)"), "");
    EXPECT_EQ(fw::FilterSuffix("Data (*.d?s)"), "");
    EXPECT_EQ(fw::FilterSuffix("*.txt"), "txt");
}

}  // namespace
