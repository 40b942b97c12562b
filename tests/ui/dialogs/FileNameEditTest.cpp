// The file-name edit: relative display, extension completion, Browse,
// dropped files, and CheckName, which never harms a file it did not create.
#include "foundation/ui/FileNameEdit.h"

#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ui/dialogs/DialogTestSupport.h"
#include "platform/core/DocTemplate.h"
#include "platform/qt/Dialog.h"
#include "support/TempDir.h"
#include "support/TestUi.h"

namespace fs = std::filesystem;

namespace {

using dialogtest::Activate;
using dialogtest::Pump;
using dialogtest::Retype;

// A file-name edit is attached to a plain edit control in a live dialog, and the tests compare the
// text the user sees with the full path that GetPath returns. Paths enter by typing, SetPath,
// Browse or dropped files. The base is a file, /p/beam.pbm, whose folder /p completes relative
// names. The CheckName tests work on real files below a temporary folder, where 0 means the name
// is accepted and 1 comes with a message.
class FileNameEditTest : public testing::Test {
protected:
    // The order matters: the control exists only once the dialog is created, and typing needs the
    // active window. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(Activate(dlg));
        ASSERT_TRUE(edit.SubclassDlgItem(1008, dlg));
        edit.SetFileType(".mod", "Vellumet Model Files (*.mod)");
        edit.SetBase("/p/beam.pbm");
    }
    QLineEdit* Line() { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(1008)); }
    // Retype sends its keys to whichever widget has the focus, so the focus is moved and the
    // events are processed first.
    void TypeName(const std::string& text)
    {
        dlg.GotoDlgCtrl(Line());
        Pump();
        Retype(text);
    }

    // Members are destroyed in reverse order, so the edit goes before the dialog whose control it
    // is attached to. Likewise temp must stand before dir, which is initialized from its path.
    fw::Dialog dlg{fw::DialogTemplate{9003, "Files", 200, 60, {{fw::ControlKind::Edit, 1008, "", 8, 8, 180, 12}}}};
    CFileNameEdit edit;
    fwtest::TempDir temp;
    const fs::path dir{temp.Path()};
};

TEST_F(FileNameEditTest, ATypedNameTakesTheExtensionAndTheBaseFolder)
{
    TypeName("motor");
    EXPECT_EQ(edit.GetPath(), "/p/motor.mod");
    EXPECT_EQ(Line()->text(), "motor") << "the field keeps what was typed";
    // The outer spaces are dropped for the path but stay in the field. From folder /p the name
    // "../x/motor.mod" leads to /x/motor.mod, and an extension already present is not added twice.
    TypeName("  ../x/motor.mod ");
    EXPECT_EQ(edit.GetPath(), "/x/motor.mod");
    EXPECT_EQ(Line()->text(), "  ../x/motor.mod ");
    TypeName("sub/rotor");
    EXPECT_EQ(edit.GetPath(), "/p/sub/rotor.mod");
    // An empty field means no file: neither the base folder nor the extension is added.
    TypeName("");
    EXPECT_EQ(edit.GetPath(), "");
}

TEST_F(FileNameEditTest, PathsAreShownRelativeToTheBase)
{
    edit.SetPath("/p/sub/rotor.mod");
    EXPECT_EQ(Line()->text(), "sub/rotor.mod");
    EXPECT_EQ(edit.GetPath(), "/p/sub/rotor.mod");
    // A file outside the base folder is shown with its full path, not with "../" steps.
    edit.SetPath("/q/stator.mod");
    EXPECT_EQ(Line()->text(), "/q/stator.mod");
    // A path without the extension is kept as set, not completed by showing it.
    edit.SetPath("/p/plain");
    EXPECT_EQ(edit.GetPath(), "/p/plain");
}

TEST_F(FileNameEditTest, ANewTypeChangesTheExtensionOnly)
{
    edit.SetPath("/p/beam.dms");
    edit.SetFileType(".des", "Vellumet Electrostatics Data (*.des)");
    EXPECT_EQ(edit.GetPath(), "/p/beam.des");
    EXPECT_EQ(Line()->text(), "beam.des");
    EXPECT_EQ(edit.GetFilter(), "Vellumet Electrostatics Data (*.des)");
    // A filter text that names no pattern gets one made from the extension, so "Heat" becomes
    // "Heat (*.dht)".
    edit.SetFileType(".dht", "Heat");
    EXPECT_EQ(edit.GetFilter(), "Heat (*.dht)");

    // The fields of the document string are separated by newlines and the first is empty here. The
    // filter is the fourth field and the extension the fifth.
    fw::DocTemplate tmpl(130, "CModelDoc", "", "", nullptr,
                         "\nModel\nGeometric Model\nVellumet Model Files (*.mod)\n.mod\nVellumet.Model\nModel");
    edit.SetDocTemplate(tmpl);
    EXPECT_EQ(edit.GetDefaultExtension(), ".mod");
    EXPECT_EQ(edit.GetPath(), "/p/beam.mod");
}

TEST_F(FileNameEditTest, BrowseTakesTheChosenFile)
{
    edit.SetPath("/p/old.mod");
    // One answer is queued for the file dialog. The first OnBrowse uses it up, so the second acts
    // as a cancelled dialog.
    fw::TestUi().PushFileName("/w/chosen.mod");
    edit.OnBrowse();
    EXPECT_EQ(edit.GetPath(), "/w/chosen.mod");
    EXPECT_EQ(fw::TestUi().FileDialogs(), std::vector<std::string>{"Browse Files"});
    // Cancel keeps the path; the focus goes to the edit either way.
    edit.OnBrowse();
    EXPECT_EQ(edit.GetPath(), "/w/chosen.mod");
    Pump();
    EXPECT_TRUE(Line()->hasFocus());
}

TEST_F(FileNameEditTest, DroppedFiles)
{
    edit.OnDropFiles({"/d/first.MOD", "/d/second.mod"});
    EXPECT_EQ(edit.GetPath(), "/d/first.MOD") << "only the first file, its extension in any case";
    edit.OnDropFiles({"/d/notes.txt"});
    EXPECT_EQ(edit.GetPath(), "/d/first.MOD") << "another type is ignored";
    EXPECT_TRUE(Line()->acceptDrops());
}

// Reads in binary mode so that the bytes are compared unchanged. A file that cannot be opened also
// gives an empty string, so callers check separately that it exists.
std::string Contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(FileNameEditTest, CheckNameOfNewAndMissingPlaces)
{
    std::string error;
    edit.SetPath("");
    EXPECT_EQ(edit.CheckName(error), 0) << "no file named";

    const fs::path fresh = dir / "fresh.mod";
    edit.SetPath(fresh.string());
    EXPECT_EQ(edit.CheckName(error), 0);
    EXPECT_FALSE(fs::exists(fresh)) << "the file made for the test is removed again";

    const fs::path missing = dir / "no-such-folder" / "m.mod";
    edit.SetPath(missing.string());
    // Cleared so that the message checked below can only come from this call.
    error.clear();
    EXPECT_EQ(edit.CheckName(error), 1);
    EXPECT_EQ(error, "Cannot find " + missing.string() + ".");
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    edit.SetPath(dir.string());
    EXPECT_EQ(edit.CheckName(error), 1) << "a folder is not a file";
}

TEST_F(FileNameEditTest, CheckNameLeavesAnExistingReadOnlyFileAlone)
{
    const fs::path existing = dir / "kept.mod";
    {
        // The inner block closes the stream, so the bytes are on file before the permissions and
        // the time are taken.
        std::ofstream out(existing, std::ios::binary);
        out << "model bytes";
    }
    fs::permissions(existing, fs::perms::owner_read | fs::perms::group_read);
    const auto time = fs::last_write_time(existing);
    edit.SetPath(existing.string());
    std::string error;
    EXPECT_EQ(edit.CheckName(error), 0);
    ASSERT_TRUE(fs::exists(existing));
    EXPECT_EQ(Contents(existing), "model bytes");
    // An unchanged time shows that the check did not even rewrite the file with the same contents.
    EXPECT_EQ(fs::last_write_time(existing), time);
    EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
}

TEST_F(FileNameEditTest, CheckNameInAFolderThatCannotBeWritten)
{
    // A folder without write permission; root writes anywhere, so there the
    // kernel's own read-only folder stands in for it.
    fs::path target;
    if (::geteuid() != 0) {
        const fs::path locked = dir / "locked";
        fs::create_directories(locked);
        // Read and execute without write: the folder can be entered and searched, but no file can
        // be made in it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        target = locked / "new.mod";
    } else if (fs::is_directory("/sys/kernel")) {
        target = "/sys/kernel/vellumet-check.mod";
    } else {
        GTEST_SKIP() << "no folder that root cannot write";
    }
    edit.SetPath(target.string());
    std::string error;
    EXPECT_EQ(edit.CheckName(error), 1);
    EXPECT_EQ(error, "Access to " + target.string() + " was denied.");
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
