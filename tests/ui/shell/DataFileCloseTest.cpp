// File/Close (and, the same way, Ctrl+F4) on the window of a data or library
// data file in the desktop program, with no, one or two open problems using
// the file, and the file unmodified or edited and the save question answered
// Yes, No or Cancel.  The close ends; a document that a problem uses stays (hidden, with its
// edit after No); the file holds what the answer says; the problems solve.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "platform/core/DocTemplate.h"
#include "resources/ids/CommandsPlatform.h"
#include "shell/ui/MainFrame.h"
#include "ui/shell/ChildFrameCounter.h"
#include "ui/postproc/ResultsAppFixture.h"

namespace {

namespace fs = std::filesystem;

enum class File { Data, Library };
enum class Edit { None, SaveYes, SaveNo, Cancel };
enum class Route { FileClose, CtrlF4 };

struct Case {
    File file;
    int users;  // open problems that use the file
    Edit edit;
    Route route;
};

std::string Name(const testing::TestParamInfo<Case>& info)
{
    static const char* const kEdit[] = {"Unmodified", "ModifiedYes", "ModifiedNo", "ModifiedCancel"};
    return std::string(info.param.route == Route::FileClose ? "FileClose" : "CtrlF4") + "_" +
           (info.param.file == File::Data ? "Data" : "Library") + "UsedBy" + std::to_string(info.param.users) + "_" +
           kEdit[static_cast<int>(info.param.edit)];
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DataFileCloseTest : public ResultsAppTest<testing::TestWithParam<Case>> {};

}  // namespace

TEST_P(DataFileCloseTest, TheCloseEndsAndKeepsTheDocumentForItsProblems)
{
    const Case c = GetParam();
    const std::string folder = dir.path().toStdString();
    vmexamples::Make("coax", folder, 1.0);
    const std::string path = folder + (c.file == File::Data ? "/coax.des" : "/lib.des");
    if (c.file == File::Library)
        fs::copy_file(folder + "/coax.des", path);
    fs::copy_file(folder + "/coax.pbm", folder + "/coax2.pbm");

    std::vector<CProblemDoc*> problems;
    for (const char* name : {"/coax.pbm", "/coax2.pbm"}) {
        if (static_cast<int>(problems.size()) == c.users)
            break;
        auto* problem = dynamic_cast<CProblemDoc*>(app->OpenDocumentFile(folder + name));
        ASSERT_NE(problem, nullptr);
        if (c.file == File::Library) {
            CProblemDoc settings(*problem);
            settings.m_szLibraryPath = path;
            ASSERT_TRUE(problem->CopySettings(settings));
        }
        problems.push_back(problem);
    }

    // File/Open brings the file forward in a window of its own.
    auto* doc = dynamic_cast<CDataDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    dialogtest::Pump();
    ASSERT_TRUE(doc->IsShown());
    for (CProblemDoc* problem : problems)
        ASSERT_EQ(c.file == File::Data ? problem->m_pDataDoc : problem->m_pLibraryDoc, doc);
    const std::string before = Bytes(path);
    if (c.edit != Edit::None) {
        doc->NewLabel(LabelBlock);
        doc->UpdateAllViewsAndProblems(nullptr, LabelBlock, "New Label");
        ui->PushAnswer(c.edit == Edit::SaveYes  ? fw::AnswerYes
                       : c.edit == Edit::SaveNo ? fw::AnswerNo
                                                : fw::AnswerCancel);
    }

    const ChildFrameCounter frames;
    const std::size_t messages = ui->Messages().size();
    if (c.route == Route::FileClose)
        ASSERT_TRUE(app->MainFrame()->RunCommand(ID_FILE_CLOSE));
    else
        app->MainFrame()->CloseActiveChild();
    dialogtest::Pump();
    // One hidden frame for a document that problems still use, and only
    // when its last window closed.
    const bool kept = c.users > 0 || c.edit == Edit::Cancel;
    ASSERT_EQ(frames.Made(), c.users > 0 && c.edit != Edit::Cancel ? 1 : 0);
    EXPECT_EQ(ui->Messages().size(), messages + (c.edit != Edit::None ? 1 : 0)) << "the save question, once";

    fw::Document* open = app->FindOpenDocument(path);
    ASSERT_EQ(open, kept ? doc : nullptr);
    if (kept) {
        EXPECT_EQ(doc->IsShown(), c.edit == Edit::Cancel);
        EXPECT_EQ(doc->IsModified(), c.edit == Edit::SaveNo || c.edit == Edit::Cancel);
        EXPECT_EQ(doc->GetLabelList(LabelBlock).FindLabel("New Label") != nullptr, c.edit != Edit::None);
    }
    for (CProblemDoc* problem : problems) {
        EXPECT_EQ(c.file == File::Data ? problem->m_pDataDoc : problem->m_pLibraryDoc, doc);
    }

    // The file holds the edit only when the answer was Yes.
    CDataDocES onDisk;
    ASSERT_TRUE(onDisk.OnOpenDocument(path));
    EXPECT_EQ(onDisk.GetLabelList(LabelBlock).FindLabel("New Label") != nullptr, c.edit == Edit::SaveYes);
    if (c.edit != Edit::SaveYes) {
        EXPECT_EQ(Bytes(path), before);
    }

    for (CProblemDoc* problem : problems)
        EXPECT_TRUE(SolveProblemNow(*problem)) << problem->GetPathName();
    if (kept)
        doc->SetModifiedFlag(0);  // nothing asks at the end of the test
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (Route route : {Route::FileClose, Route::CtrlF4})
        for (File file : {File::Data, File::Library})
            for (int users : {0, 1, 2})
                for (Edit edit : {Edit::None, Edit::SaveYes, Edit::SaveNo, Edit::Cancel})
                    cases.push_back({file, users, edit, route});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(UsedOrNot, DataFileCloseTest, testing::ValuesIn(AllCases()), Name);
