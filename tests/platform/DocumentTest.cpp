// Documents through their templates: open, save, the save question driven by
// the scripted backend, Save As, and how long a document lives.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "FakeWindows.h"
#include "support/TempDir.h"
#include "platform/core/Application.h"
#include "platform/core/Archive.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/FullPath.h"
#include "platform/core/Ui.h"
#include "resources/ids/CommandsPlatform.h"
#include "support/TestUi.h"

namespace {

using fwtest::FakeChildFrame;

// A document with a small file format: "NUMS", a 16-bit count, 32-bit values.
class NumbersDoc : public fw::Document {
public:
    ~NumbersDoc() override { ++Destroyed(); }
    static int& Destroyed()
    {
        static int count = 0;
        return count;
    }
    void DeleteContents() override { values.clear(); }
    // A document may ask about one it holds on its way (as a problem asks
    // about its data).
    bool SaveModified() override { return fw::Document::SaveModified() && (!held || held->SaveModified()); }
    void Load(fw::ArchiveReader& ar) override
    {
        char tag[4];
        ar.Bytes(tag, 4);
        if (std::string(tag, 4) != "NUMS")
            ar.Fail(fw::ArchiveError::BadIndex);
        std::uint16_t n = ar.U16();
        ar.CheckCount(n, 4);
        for (int i = 0; i < n; ++i)
            values.push_back(ar.I32());
    }
    void Save(fw::ArchiveWriter& ar) override
    {
        ar.Bytes("NUMS", 4);
        ar.U16(static_cast<std::uint16_t>(values.size()));
        for (int v : values)
            ar.I32(v);
    }
    std::vector<int> values;
    fw::Document* held = nullptr;
};

std::string FileOf(const std::vector<int>& values)
{
    fw::ArchiveWriter w;
    w.Bytes("NUMS", 4);
    w.U16(static_cast<std::uint16_t>(values.size()));
    for (int v : values)
        w.I32(v);
    return std::string(w.Data().begin(), w.Data().end());
}

// One application with a numbers template whose frames are fake child frames.
class Documents : public testing::Test {
protected:
    Documents()
    {
        fw::RegisterFrameKind("test-child", [](fw::DocTemplate&, fw::Document* doc, fw::Frame*) {
            auto* frame = new FakeChildFrame;
            frame->AddView(doc);
            return frame;
        });
        tmpl = app.AddDocTemplate(std::make_unique<fw::DocTemplate>(
            500, "NumbersDoc", "test-child", "NumbersView", [] { return std::make_unique<NumbersDoc>(); },
            "\nNumbers\nNumber List\nNumber Files (*.num)\n.num\nVellumet.Numbers\nNumber File"));
        app.SetTemplateAt(3, tmpl);
        NumbersDoc::Destroyed() = 0;
    }
    ~Documents() override { fw::UnregisterFrameKind("test-child"); }

    NumbersDoc* Open(const std::string& path, bool visible = true)
    {
        return static_cast<NumbersDoc*>(tmpl->OpenDocumentFile(path, visible));
    }
    static FakeChildFrame* FrameOf(fw::Document* doc)
    {
        return static_cast<FakeChildFrame*>(doc->GetViews().at(0)->GetParentFrame());
    }

    fwtest::TempDir dir;
    fw::Application app;
    fw::DocTemplate* tmpl;
    fw::ScriptedUi& ui = fw::TestUi();
};

TEST_F(Documents, TemplateStringFields)
{
    EXPECT_EQ(tmpl->GetDocString(fw::DocTemplate::WindowTitle), "");
    EXPECT_EQ(tmpl->GetDocString(fw::DocTemplate::DocName), "Numbers");
    EXPECT_EQ(tmpl->GetDocString(fw::DocTemplate::FilterExt), ".num");
    EXPECT_EQ(tmpl->GetDocString(fw::DocTemplate::RegFileTypeName), "Number File");
    EXPECT_EQ(app.GetTemplateAt(3), tmpl);
    EXPECT_EQ(app.GetTemplateAt(4), nullptr);
    EXPECT_EQ(app.GetTemplateAt(-1), nullptr);
    EXPECT_EQ(app.GetTemplateAt(1000), nullptr);
    EXPECT_EQ(app.FileDialogFilter(), "Number Files (*.num);;All Files (*)");
}

TEST_F(Documents, OpensAFileOnceAndShowsIt)
{
    std::string path = dir.File("a.num");
    fwtest::WriteBytes(path, FileOf({4, -5}));
    NumbersDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->values, (std::vector<int>{4, -5}));
    EXPECT_EQ(doc->GetTitle(), "a.num");
    EXPECT_FALSE(doc->IsModified());
    FakeChildFrame* frame = FrameOf(doc);
    EXPECT_TRUE(frame->visible);
    EXPECT_EQ(frame->views[0]->initialUpdates, 1);
    EXPECT_EQ(app.RecentFiles().Get(0), path);

    EXPECT_EQ(Open(path), doc);  // found again, brought forward
    EXPECT_EQ(frame->activations, 2);
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
    EXPECT_EQ(app.FindOpenDocument(path), doc);
    EXPECT_EQ(app.FindOpenDocument(dir.File("A.num")), nullptr);  // paths compare exactly
}

TEST_F(Documents, DamagedFilesAreReportedAndLeaveNothingOpen)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"short.num", "NUM", "Unexpected end of file while reading"},
        {"cut.num", FileOf({1, 2, 3}).substr(0, 12), "the file is damaged"},  // count beyond the data
        {"tag.num", "XXXX\x01\x00\x01\x00\x00\x00", "not a file of this kind"},
        {"count.num", std::string("NUMS\xFF\xFF", 6) + "abcd", "the file is damaged"},
        {"empty.num", "", "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        fw::ScriptedUi& fresh = fw::InstallScriptedUi();
        std::string path = dir.File(c.name);
        fwtest::WriteBytes(path, c.bytes);
        EXPECT_EQ(Open(path), nullptr) << c.name;
        ASSERT_EQ(fresh.Texts().size(), 1u) << c.name;
        EXPECT_NE(fresh.Texts()[0].find(c.message), std::string::npos) << fresh.Texts()[0];
        EXPECT_NE(fresh.Texts()[0].find(path), std::string::npos) << fresh.Texts()[0];
        EXPECT_TRUE(tmpl->GetDocuments().empty()) << c.name;
        EXPECT_TRUE(FakeChildFrame::Live().empty()) << c.name;
    }
    EXPECT_EQ(app.RecentFiles().Size(), 0);
    EXPECT_EQ(NumbersDoc::Destroyed(), 5);
}

TEST_F(Documents, SaveQuestionAnswers)
{
    struct Case {
        int answer;
        bool goOn;
        std::string fileAfter;
        bool modifiedAfter;
    } cases[] = {
        {fw::AnswerYes, true, FileOf({1, 2}), false},
        {fw::AnswerNo, true, FileOf({1}), true},
        {fw::AnswerCancel, false, FileOf({1}), true},
    };
    for (const Case& c : cases) {
        fw::ScriptedUi& fresh = fw::InstallScriptedUi();
        std::string path = dir.File("q.num");
        fwtest::WriteBytes(path, FileOf({1}));
        NumbersDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        doc->values.push_back(2);
        doc->SetModifiedFlag();
        fresh.PushAnswer(c.answer);
        EXPECT_EQ(doc->SaveModified(), c.goOn) << c.answer;
        ASSERT_EQ(fresh.Messages().size(), 1u);
        EXPECT_EQ(fresh.Messages()[0].text, "Save changes to " + path + "?");
        EXPECT_EQ(fresh.Messages()[0].flags & 0xFu, unsigned(fw::MbYesNoCancel));
        EXPECT_EQ(fwtest::ReadBytes(path), c.fileAfter) << c.answer;
        EXPECT_EQ(doc->IsModified(), c.modifiedAfter) << c.answer;
        doc->OnCloseDocument();
    }
    // Unmodified: no question at all.
    fw::ScriptedUi& fresh = fw::InstallScriptedUi();
    NumbersDoc* doc = Open(dir.File("q.num"));
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(fresh.Messages().empty());
}

TEST_F(Documents, AFailedSaveKeepsTheDocumentOpenAndModified)
{
    std::string path = dir.File("gone/f.num");
    NumbersDoc* doc = Open({});
    doc->SetPathName(path, false);
    doc->SetModifiedFlag();
    ui.PushAnswer(fw::AnswerYes);
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ui.Texts()[1], "Cannot find " + path + ".");
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
}

TEST_F(Documents, SaveAsForNewAndReadOnlyFiles)
{
    // A new document asks for a name: the proposal is its title with the extension.
    NumbersDoc* doc = Open({});
    EXPECT_EQ(doc->GetTitle(), "Numbers1");
    doc->values = {7};
    ui.PushFileName(dir.File("named.num"));
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(doc->GetPathName(), dir.File("named.num"));
    EXPECT_EQ(fwtest::ReadBytes(dir.File("named.num")), FileOf({7}));
    EXPECT_EQ(ui.FileDialogs(), std::vector<std::string>{"Save As"});

    // A read-only file is not overwritten: Save As instead; cancelling it saves nothing.
    chmod(dir.File("named.num").c_str(), 0444);
    doc->values = {8};
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(fwtest::ReadBytes(dir.File("named.num")), FileOf({7}));
    ui.PushFileName(dir.File("copy.num"));
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(fwtest::ReadBytes(dir.File("copy.num")), FileOf({8}));
    EXPECT_EQ(doc->GetPathName(), dir.File("copy.num"));
    EXPECT_EQ(app.RecentFiles().Get(0), dir.File("copy.num"));
}

TEST_F(Documents, AFileIsKnownByItsFullPathHoweverItIsNamed)
{
    const std::string full = dir.File("a.num");
    fwtest::WriteBytes(full, FileOf({1}));
    std::filesystem::create_directory(dir.File("sub"));
    const std::string folderName = std::filesystem::path(dir.Path()).filename().string();
    fwtest::InFolder startedHere(dir.Path());

    // Named relative to the folder the program started in.
    NumbersDoc* doc = Open("a.num");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), full);
    EXPECT_EQ(doc->GetTitle(), "a.num");
    EXPECT_EQ(app.RecentFiles().Paths(), std::vector<std::string>{full});

    // Every other spelling of the file finds the open document.
    for (const std::string& spelling : {full, std::string("./a.num"), std::string("sub/../a.num"),
                                        std::string("sub//..//./a.num"), "../" + folderName + "/a.num",
                                        dir.Path() + "/./sub/../a.num"}) {
        EXPECT_EQ(app.FindOpenDocument(spelling), doc) << spelling;
        EXPECT_EQ(tmpl->MatchDocType(spelling), fw::DocTemplate::AlreadyOpen) << spelling;
        EXPECT_EQ(app.OpenDocumentFile(spelling), doc) << spelling;
        app.AddToRecentFileList(spelling);
    }
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
    EXPECT_EQ(app.RecentFiles().Paths(), std::vector<std::string>{full});
    EXPECT_EQ(app.RecentFiles().MenuText(0), "&1 a.num");  // the menu shows the name as before

    // Saved under a relative name: known by the full one.
    ui.PushFileName("sub/b.num");
    EXPECT_TRUE(doc->DoSave({}));
    EXPECT_EQ(doc->GetPathName(), dir.File("sub/b.num"));
    EXPECT_EQ(doc->GetTitle(), "b.num");
    EXPECT_EQ(app.RecentFiles().Paths(), (std::vector<std::string>{dir.File("sub/b.num"), full}));
    EXPECT_EQ(app.FindOpenDocument("./sub/b.num"), doc);
    EXPECT_EQ(app.FindOpenDocument("a.num"), nullptr);
}

// One file under names that differ as text: a folder reached through a
// symbolic link, a link to the file, a hard link, "./" and "..".
TEST_F(Documents, AFileOpenUnderAnySpellingOrLinkIsOneDocument)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir.File("ex"));
    const std::string real = dir.File("ex/a.num");
    fwtest::WriteBytes(real, FileOf({7}));
    fs::create_directory_symlink(dir.File("ex"), dir.File("link"));
    fs::create_symlink(real, dir.File("alias.num"));
    fs::create_hard_link(real, dir.File("hard.num"));
    fwtest::InFolder startedHere(dir.File("ex"));

    NumbersDoc* doc = Open("a.num");
    ASSERT_NE(doc, nullptr);
    const struct {
        const char* name;
        std::string path;
    } spellings[] = {
        {"link to the folder", dir.File("link/a.num")},
        {"link to the file", dir.File("alias.num")},
        {"hard link", dir.File("hard.num")},
        {"./", "./a.num"},
        {"..", "../ex/a.num"},
        {".. through the linked folder", "../link/../link/a.num"},
    };
    for (const auto& s : spellings) {
        EXPECT_EQ(app.FindOpenDocument(s.path), doc) << s.name;
        EXPECT_EQ(tmpl->MatchDocType(s.path), fw::DocTemplate::AlreadyOpen) << s.name;
        EXPECT_EQ(app.OpenDocumentFile(s.path), doc) << s.name;  // File > Open and the command line
        app.AddToRecentFileList(s.path);                        // as a save under that name would
        // The recent entry of the file is the one spelling last used.
        EXPECT_EQ(app.RecentFiles().Size(), 1) << s.name;
        EXPECT_EQ(app.RecentFiles().Get(0), fw::FullPathName(s.path)) << s.name;
    }
    // One document, under the path it was first opened by.
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
    EXPECT_EQ(doc->GetPathName(), real);

    // Opening from the recent list finds it too.
    EXPECT_EQ(app.OpenDocumentFile(app.RecentFiles().Get(0)), doc);
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
}

// A file that is not there yet is matched by its spelling alone, as before:
// a name of a new document, or one that a link names but that is missing.
TEST_F(Documents, AMissingFileIsFoundByItsSpellingOnly)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir.File("ex"));
    fs::create_directory_symlink(dir.File("ex"), dir.File("link"));
    fs::create_symlink(dir.File("ex/gone.num"), dir.File("dangling.num"));

    // A document under the name of a file it has not written yet.
    NumbersDoc* doc = Open({});
    ASSERT_NE(doc, nullptr);
    doc->SetPathName(dir.File("ex/new.num"));
    EXPECT_EQ(app.FindOpenDocument(dir.File("ex/./new.num")), doc);
    EXPECT_EQ(app.FindOpenDocument(dir.File("link/new.num")), nullptr);
    EXPECT_FALSE(fw::IsSameFile(dir.File("link/new.num"), dir.File("ex/new.num")));
    EXPECT_EQ(app.FindOpenDocument(dir.File("dangling.num")), nullptr);
    EXPECT_FALSE(fw::IsSameFile(dir.File("dangling.num"), dir.File("ex/gone.num")));
    EXPECT_FALSE(fw::IsSameFile("", ""));

    // Once written, the file is one file however it is reached.
    fwtest::WriteBytes(dir.File("ex/new.num"), FileOf({}));
    EXPECT_EQ(app.FindOpenDocument(dir.File("link/new.num")), doc);
}

// Save As never makes a second document of one file: the file of another
// open document (open in a window or hidden, under any spelling) is refused
// with a message naming it; nothing is written and the document keeps its
// name.  Its own file, and a file that no document holds, save as before.
TEST_F(Documents, SaveAsRefusesTheFileOfAnotherOpenDocument)
{
    namespace fs = std::filesystem;
    const std::string a = dir.File("a.num"), b = dir.File("b.num"), c = dir.File("c.num");
    fwtest::WriteBytes(a, FileOf({1}));
    fwtest::WriteBytes(b, FileOf({2}));
    fwtest::WriteBytes(c, FileOf({3}));
    fs::create_directory_symlink(dir.Path(), dir.File("link"));
    NumbersDoc* first = Open(a);
    NumbersDoc* shown = Open(b);
    NumbersDoc* hidden = Open(c, false);
    ASSERT_TRUE(first && shown && hidden);
    first->values = {10};
    first->SetModifiedFlag();
    auto refusal = [](const std::string& path) {
        return "The file " + path + " is open in the program.\nChoose another name, or close that file first.";
    };

    const struct {
        const char* name;
        std::string chosen;
        std::string holder;
    } refused[] = {
        {"a shown document", b, b},
        {"a hidden document", c, c},
        {"another spelling", dir.File("link/./b.num"), dir.File("link/b.num")},
    };
    for (const auto& r : refused) {
        ui.Clear();
        ui.PushFileName(r.chosen);
        EXPECT_FALSE(first->DoSave({})) << r.name;
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{refusal(r.holder)}) << r.name;
        EXPECT_EQ(first->GetPathName(), a) << r.name;
        EXPECT_TRUE(first->IsModified()) << r.name;
    }
    // Named directly (not through the dialog): the same.
    ui.Clear();
    EXPECT_FALSE(first->DoSave(b));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{refusal(b)});
    EXPECT_EQ(fwtest::ReadBytes(a), FileOf({1}));
    EXPECT_EQ(fwtest::ReadBytes(b), FileOf({2}));
    EXPECT_EQ(fwtest::ReadBytes(c), FileOf({3}));
    EXPECT_EQ(tmpl->GetDocuments().size(), 3u);

    // The dialog stays for another name after a refusal: a free one saves.
    ui.Clear();
    ui.PushFileName(b);
    ui.PushFileName(dir.File("d.num"));
    EXPECT_TRUE(first->DoSave({}));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{refusal(b)});
    EXPECT_EQ(first->GetPathName(), dir.File("d.num"));
    EXPECT_EQ(fwtest::ReadBytes(dir.File("d.num")), FileOf({10}));

    // Its own file, under another spelling too, saves without a word.
    first->values = {11};
    ui.Clear();
    ui.PushFileName(dir.File("link/d.num"));
    EXPECT_TRUE(first->DoSave({}));
    EXPECT_TRUE(ui.Texts().empty());
    EXPECT_EQ(fwtest::ReadBytes(dir.File("d.num")), FileOf({11}));
    EXPECT_TRUE(first->DoFileSave());
    EXPECT_TRUE(ui.Texts().empty());

    // Once the other document has closed, its file is free to replace.
    hidden->OnCloseDocument();
    ui.Clear();
    ui.PushFileName(c);
    EXPECT_TRUE(first->DoSave({}));
    EXPECT_TRUE(ui.Texts().empty());
    EXPECT_EQ(fwtest::ReadBytes(c), FileOf({11}));
    EXPECT_EQ(first->GetPathName(), c);
}

// A document knows when its file was changed outside the program: only other
// bytes count, whatever happened to the file's times, node or size, and a
// file that is gone is not "changed" (it has messages of its own).
TEST_F(Documents, OnlyOtherBytesMakeTheFileChangedOutside)
{
    namespace fs = std::filesystem;
    // Back to the times the file had: a change that the times alone miss.
    auto keepTimes = [](const std::string& path, const std::function<void()>& change) {
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        change();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        bool changed;
    } cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"times renewed", [](const std::string& p) { utimensat(AT_FDCWD, p.c_str(), nullptr, 0); }, false},
        {"the same bytes written again", [](const std::string& p) { fwtest::WriteBytes(p, FileOf({1, 2})); }, false},
        {"the same bytes put in its place",
         [](const std::string& p) {
             fwtest::WriteBytes(p + ".new", FileOf({1, 2}));
             fs::rename(p + ".new", p);
         },
         false},
        {"removed", [](const std::string& p) { fs::remove(p); }, false},
        {"other bytes of the same size, old times",
         [&](const std::string& p) { keepTimes(p, [&] { fwtest::WriteBytes(p, FileOf({1, 3})); }); }, true},
        {"other bytes put in its place",
         [](const std::string& p) {
             fwtest::WriteBytes(p + ".new", FileOf({7}));
             fs::rename(p + ".new", p);
         },
         true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("f.num");
        fwtest::WriteBytes(path, FileOf({1, 2}));
        NumbersDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr) << c.what;
        c.change(path);
        EXPECT_EQ(doc->IsFileChanged(), c.changed) << c.what;
        doc->OnCloseDocument();
    }

    // A document never read or written has no file to compare.
    NumbersDoc fresh;
    fresh.SetAutoDelete(false);
    EXPECT_FALSE(fresh.IsFileChanged());
}

// The program's own saves are no change from outside; a copy saved under
// another name leaves the document's own file as it was seen.
TEST_F(Documents, TheProgramsOwnSaveIsNoChangeFromOutside)
{
    const std::string path = dir.File("s.num"), copy = dir.File("copy.num");
    fwtest::WriteBytes(path, FileOf({1}));
    NumbersDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->values = {1, 2, 3};
    doc->SetModifiedFlag();
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_FALSE(doc->IsFileChanged());

    doc->values = {4};
    ASSERT_TRUE(doc->DoSave(copy, false));
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_FALSE(doc->IsFileChanged());
    fwtest::WriteBytes(path, FileOf({9, 9}));
    EXPECT_TRUE(doc->IsFileChanged()) << "the copy is not the document's file";

    // Save As takes the new file for its own.
    ASSERT_TRUE(doc->DoSave(copy));
    EXPECT_EQ(doc->GetPathName(), copy);
    EXPECT_FALSE(doc->IsFileChanged());
    EXPECT_TRUE(ui.Messages().empty());
}

// The reload question: Yes reads the file again and updates the views; No
// keeps the document, counted as modified, so its save question comes
// before the file is replaced, and asks no more about that file; Cancel
// changes nothing.  Edits that a reload would lose are named.
TEST_F(Documents, AChangedFileIsReloadedKeptOrLeftAtTheQuestion)
{
    const std::string path = dir.File("r.num");
    const std::string question = path + " has been changed outside the program. Do you want to reload it?";
    const std::string losing = question + "\nThe changes you have not saved will be lost.";
    const struct {
        const char* what;
        bool edited;
        int answer;
        bool goOn;
        std::vector<int> values;
        bool modified;
        bool stillChanged;
    } cases[] = {
        {"Yes", false, fw::AnswerYes, true, {5, 6}, false, false},
        {"Yes over edits", true, fw::AnswerYes, true, {5, 6}, false, false},
        {"No", false, fw::AnswerNo, true, {1}, true, false},
        {"No over edits", true, fw::AnswerNo, true, {1, 100}, true, false},
        {"Cancel", false, fw::AnswerCancel, false, {1}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fwtest::WriteBytes(path, FileOf({1}));
        NumbersDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        if (c.edited) {
            doc->values.push_back(100);
            doc->SetModifiedFlag();
        }
        auto* view = static_cast<fwtest::FakeView*>(doc->GetViews().at(0));
        view->updates.clear();
        fwtest::WriteBytes(path, FileOf({5, 6}));

        ui.Clear();
        ui.PushAnswer(c.answer);
        EXPECT_EQ(doc->AskAboutChangedFile(), c.goOn);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, c.edited ? losing : question);
        EXPECT_EQ(ui.Messages()[0].flags & 0xFu, unsigned(fw::MbYesNoCancel));
        EXPECT_EQ(doc->values, c.values);
        EXPECT_EQ(doc->IsModified(), c.modified);
        EXPECT_EQ(doc->IsFileChanged(), c.stillChanged);
        EXPECT_EQ(view->updates.size(), c.answer == fw::AnswerYes ? 1u : 0u);
        EXPECT_EQ(fwtest::ReadBytes(path), FileOf({5, 6})) << "the question writes nothing";

        // Asked again: only a file still unaccounted for asks.
        ui.Clear();
        ui.PushAnswer(fw::AnswerCancel);
        EXPECT_EQ(doc->AskAboutChangedFile(), !c.stillChanged);
        EXPECT_EQ(ui.Messages().size(), c.stillChanged ? 1u : 0u);
        ui.Clear();
        doc->SetModifiedFlag(0);
        doc->OnCloseDocument();
    }
}

TEST_F(Documents, CommandsOfTheActiveDocument)
{
    fwtest::FakeMainFrame main;
    app.SetMainFrame(&main);
    std::string path = dir.File("c.num");
    fwtest::WriteBytes(path, FileOf({}));
    NumbersDoc* doc = Open(path);
    main.activeChild = FrameOf(doc);
    doc->values = {3};
    doc->SetModifiedFlag();
    EXPECT_TRUE(app.QueryCommand(ID_FILE_SAVE).enabled);
    EXPECT_TRUE(app.ExecuteCommand(ID_FILE_SAVE));
    EXPECT_EQ(fwtest::ReadBytes(path), FileOf({3}));

    // File/Close with a modified document asks; No closes it, window and all.
    doc->SetModifiedFlag();
    ui.PushAnswer(fw::AnswerNo);
    EXPECT_TRUE(app.ExecuteCommand(ID_FILE_CLOSE));
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    EXPECT_TRUE(FakeChildFrame::Live().empty());
    main.activeChild = nullptr;
    EXPECT_FALSE(app.QueryCommand(ID_FILE_SAVE).enabled);  // no document: nobody saves
    app.SetMainFrame(nullptr);
}

TEST_F(Documents, LivesWhileLockedOrShown)
{
    std::string path = dir.File("l.num");
    fwtest::WriteBytes(path, FileOf({1}));

    // Opened hidden for someone who locks it: no window shows it.
    NumbersDoc* doc = Open(path, false);
    ASSERT_NE(doc, nullptr);
    doc->Lock();
    EXPECT_FALSE(doc->IsShown());
    EXPECT_FALSE(FrameOf(doc)->visible);

    // The user opens it too: the hidden window is shown, not a second one.
    EXPECT_EQ(Open(path), doc);
    EXPECT_EQ(FakeChildFrame::Live().size(), 1u);
    EXPECT_TRUE(doc->IsShown());

    // Closing the window keeps the locked document (with its changes).
    doc->SetModifiedFlag();
    ui.PushAnswer(fw::AnswerNo);
    EXPECT_TRUE(FrameOf(doc)->CloseFrame());
    ASSERT_EQ(tmpl->GetDocuments().size(), 1u);
    EXPECT_FALSE(doc->HasViews());
    EXPECT_TRUE(doc->IsModified());

    // The last lock goes: nothing keeps it any more.
    doc->Unlock();
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    EXPECT_EQ(NumbersDoc::Destroyed(), 1);

    // Shown and unlocked to 0: stays while its window is open.
    doc = Open(path);
    doc->Lock();
    doc->Unlock();
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
    FrameOf(doc)->CloseFrame();
    EXPECT_TRUE(tmpl->GetDocuments().empty());

    // Locked and hidden, then unlocked: closes with its hidden window.
    doc = Open(path, false);
    doc->Lock();
    doc->Unlock();
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    EXPECT_TRUE(FakeChildFrame::Live().empty());
}

// Closing a locked document (File/Close, or any caller of OnCloseDocument)
// closes the windows that show it and nothing more: its holders keep it,
// contents, hidden window and unsaved changes included.
TEST_F(Documents, ClosingALockedDocumentClosesItsShownWindowsOnly)
{
    fwtest::FakeMainFrame main;
    app.SetMainFrame(&main);
    std::string path = dir.File("held.num");
    fwtest::WriteBytes(path, FileOf({7}));
    NumbersDoc* doc = Open(path, false);
    ASSERT_NE(doc, nullptr);
    doc->Lock();
    EXPECT_EQ(Open(path), doc);  // the user shows it: its hidden window comes forward
    auto* second = new FakeChildFrame;  // and opens a second window on it
    second->visible = true;
    second->AddView(doc);
    auto* elsewhere = new FakeChildFrame;  // a window that stays hidden
    elsewhere->AddView(doc);
    main.activeChild = second;
    doc->values.push_back(8);
    doc->SetModifiedFlag();

    // Cancel keeps everything.
    ui.PushAnswer(fw::AnswerCancel);
    EXPECT_TRUE(app.ExecuteCommand(ID_FILE_CLOSE));
    EXPECT_EQ(FakeChildFrame::Live().size(), 3u);

    // No: the shown windows close, one question for both.
    ui.PushAnswer(fw::AnswerNo);
    const std::size_t asked = ui.Messages().size();
    main.activeChild = second;
    EXPECT_TRUE(app.ExecuteCommand(ID_FILE_CLOSE));
    EXPECT_EQ(ui.Messages().size(), asked + 1);
    ASSERT_EQ(tmpl->GetDocuments().size(), 1u);
    EXPECT_EQ(NumbersDoc::Destroyed(), 0);
    EXPECT_EQ(FakeChildFrame::Live(), (std::vector<fwtest::FakeFrameOf<fw::ChildFrame>*>{elsewhere}));
    EXPECT_FALSE(doc->IsShown());
    EXPECT_EQ(doc->values, (std::vector<int>{7, 8}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(fwtest::ReadBytes(path), FileOf({7}));

    // Called directly, as the program's own closing paths do: the same.
    doc->OnCloseDocument();
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
    EXPECT_EQ(doc->values, (std::vector<int>{7, 8}));

    // The last holder lets go: the document goes with its hidden window.
    main.activeChild = nullptr;
    doc->Unlock();
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    EXPECT_TRUE(FakeChildFrame::Live().empty());
    app.SetMainFrame(nullptr);
}

TEST_F(Documents, AnotherWindowOnTheDocumentClosesWithoutAQuestion)
{
    NumbersDoc* doc = Open({});
    FakeChildFrame* first = FrameOf(doc);
    auto* second = new FakeChildFrame;
    second->AddView(doc);
    doc->SetModifiedFlag();
    EXPECT_TRUE(second->CloseFrame());
    EXPECT_TRUE(ui.Messages().empty());
    ui.PushAnswer(fw::AnswerCancel);
    EXPECT_FALSE(first->CloseFrame());  // the last window asks
    EXPECT_EQ(FakeChildFrame::Live().size(), 1u);
}

TEST_F(Documents, WindowsOfOneKindAreNumberedWhileMoreThanOneIsShown)
{
    NumbersDoc* doc = Open({});
    FakeChildFrame* first = FrameOf(doc);
    EXPECT_EQ(doc->FrameNumber(first), 0);  // the only one

    // New Window: a second frame of the template, numbered once it shows.
    fw::Frame* made = tmpl->CreateNewFrame(doc, first);
    ASSERT_NE(made, nullptr);
    auto* second = static_cast<FakeChildFrame*>(made);
    EXPECT_EQ(doc->FrameNumber(second), 0) << "not shown yet";
    EXPECT_EQ(doc->FrameNumber(first), 0);
    const int titled = first->titleUpdates;
    second->InitialUpdateFrame(doc, true);
    EXPECT_EQ(doc->FrameNumber(first), 1);
    EXPECT_EQ(doc->FrameNumber(second), 2);
    EXPECT_GT(first->titleUpdates, titled) << "the first window retitles with its number";

    // A window of another kind on the document has no part in the numbers.
    auto* other = new FakeChildFrame;
    other->AddView(doc);
    other->ActivateFrame();
    EXPECT_EQ(doc->FrameNumber(other), 0);
    EXPECT_EQ(doc->FrameNumber(second), 2);
    other->DestroyFrame();

    // When one of the two goes, the other retitles without a number.
    const int before = second->titleUpdates;
    first->DestroyFrame();
    EXPECT_EQ(doc->FrameNumber(second), 0);
    EXPECT_GT(second->titleUpdates, before);
}

TEST_F(Documents, UpdateAllViewsSkipsTheSender)
{
    NumbersDoc* doc = Open({});
    FakeChildFrame* frame = FrameOf(doc);
    fwtest::FakeView* other = frame->AddView(doc);
    fwtest::FakeView* sender = frame->views[0].get();
    const char* name = "Copper";
    doc->UpdateAllViews(sender, 2, name);
    EXPECT_TRUE(sender->updates.empty());
    ASSERT_EQ(other->updates.size(), 1u);
    EXPECT_EQ(other->updates[0].hint, 2);
    EXPECT_EQ(other->updates[0].object, name);
    EXPECT_EQ(other->updates[0].sender, sender);
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(sender->updates.size(), 1u);
    EXPECT_EQ(other->updates.size(), 2u);
}

TEST_F(Documents, ADocumentWithoutTemplateBelongsToItsBuilder)
{
    std::string path = dir.File("w.num");
    fwtest::WriteBytes(path, FileOf({9}));
    {
        NumbersDoc doc;
        doc.SetAutoDelete(false);  // lives on this stack frame
        doc.SetPathName(path, false);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.values, std::vector<int>{9});
        doc.Lock();
        doc.Unlock();  // not deleted: auto-delete is off
        EXPECT_EQ(NumbersDoc::Destroyed(), 0);
    }
    EXPECT_EQ(app.RecentFiles().Size(), 0);
    // Built with new and left to its locks (a worker's private document).
    auto* doc = new NumbersDoc;
    doc->Lock();
    doc->Unlock();
    EXPECT_EQ(NumbersDoc::Destroyed(), 2);
}

TEST_F(Documents, ApplicationOpensByExtensionAndFromTheRecentList)
{
    std::string good = dir.File("r.num");
    fwtest::WriteBytes(good, FileOf({5}));
    EXPECT_EQ(app.OpenDocumentFile(dir.File("r.txt")), nullptr);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find("no document type uses this extension"), std::string::npos);
    // The extension matches whatever its case; the missing file is reported.
    EXPECT_EQ(app.OpenDocumentFile(dir.File("R.NUM")), nullptr);
    ASSERT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ui.Texts()[1], "Cannot find " + dir.File("R.NUM") + ".");
    ui.Clear();

    app.RecentFiles().Clear();
    app.AddToRecentFileList(dir.File("missing.num"));
    app.AddToRecentFileList(good);
    fw::CommandState second = app.QueryCommand(ID_FILE_MRU_FIRST + 1);
    EXPECT_TRUE(second.enabled);
    // Not in the current folder: the menu shows the path.
    EXPECT_EQ(second.text, "&2 " + fw::AbbreviatedPath(dir.File("missing.num"), "", fw::RecentFileList::kMenuChars));
    EXPECT_FALSE(app.QueryCommand(ID_FILE_MRU_FIRST + 2).enabled);

    EXPECT_TRUE(app.ExecuteCommand(ID_FILE_MRU_FIRST));
    EXPECT_NE(app.FindOpenDocument(good), nullptr);
    EXPECT_TRUE(app.ExecuteCommand(ID_FILE_MRU_FIRST + 1));  // fails: reported and dropped
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(app.RecentFiles().Paths(), std::vector<std::string>{good});
}

TEST_F(Documents, MainWindowClosesOnlyWhenEveryDocumentAgrees)
{
    fwtest::FakeMainFrame main;
    app.SetMainFrame(&main);
    NumbersDoc* a = Open({});
    NumbersDoc* b = Open({});
    a->SetModifiedFlag();
    b->SetModifiedFlag();
    ui.PushAnswers({fw::AnswerNo, fw::AnswerCancel});
    EXPECT_FALSE(main.CloseFrame());
    EXPECT_EQ(tmpl->GetDocuments().size(), 2u);
    EXPECT_FALSE(main.destroyed);

    ui.PushAnswers({fw::AnswerNo, fw::AnswerNo});
    app.ExecuteCommand(ID_APP_EXIT);
    EXPECT_TRUE(main.destroyed);
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    EXPECT_TRUE(FakeChildFrame::Live().empty());
    app.SetMainFrame(nullptr);
}

// Exit asks about each modified document once, also when another document
// asked about it on its way: No holds, and Cancel keeps everything as it was.
TEST_F(Documents, ExitAsksAboutEachDocumentOnce)
{
    fwtest::FakeMainFrame main;
    app.SetMainFrame(&main);
    NumbersDoc* holder = Open({});
    NumbersDoc* other = Open({});
    NumbersDoc* held = Open({});
    holder->held = held;
    for (NumbersDoc* doc : {holder, other, held})
        doc->SetModifiedFlag();
    auto question = [](const NumbersDoc* doc) { return "Save changes to " + doc->GetTitle() + "?"; };
    const std::vector<std::string> once = {question(holder), question(held), question(other)};

    // Cancel at the second document: nothing closes, nothing changes, and
    // the next round asks again.
    ui.PushAnswers({fw::AnswerNo, fw::AnswerNo, fw::AnswerCancel});
    EXPECT_FALSE(main.CloseFrame());
    EXPECT_EQ(ui.Texts(), once);
    EXPECT_EQ(tmpl->GetDocuments().size(), 3u);
    for (NumbersDoc* doc : {holder, other, held})
        EXPECT_TRUE(doc->IsModified());

    ui.Clear();
    ui.PushAnswers({fw::AnswerNo, fw::AnswerNo, fw::AnswerNo});
    app.ExecuteCommand(ID_APP_EXIT);
    EXPECT_EQ(ui.Texts(), once);
    EXPECT_EQ(ui.Unscripted(), 0);
    EXPECT_TRUE(main.destroyed);
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    app.SetMainFrame(nullptr);
}

TEST_F(Documents, FileNewMakesUntitledDocuments)
{
    app.ExecuteCommand(ID_FILE_NEW);
    app.ExecuteCommand(ID_FILE_NEW);
    std::vector<fw::Document*> docs = tmpl->GetDocuments();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]->GetTitle(), "Numbers1");
    EXPECT_EQ(docs[1]->GetTitle(), "Numbers2");
    EXPECT_TRUE(docs[0]->GetPathName().empty());
}

TEST_F(Documents, QuietScopeRestoresTheOldValue)
{
    EXPECT_FALSE(app.IsQuiet());
    {
        fw::QuietScope quiet;
        EXPECT_TRUE(app.IsQuiet());
        {
            fw::QuietScope inner;
            EXPECT_TRUE(app.IsQuiet());
        }
        EXPECT_TRUE(app.IsQuiet());
    }
    EXPECT_FALSE(app.IsQuiet());
    EXPECT_TRUE(app.IsInterfaceThread());
}

}  // namespace
