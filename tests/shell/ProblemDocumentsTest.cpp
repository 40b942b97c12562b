// The documents of a problem: data documents found, opened hidden or built
// privately by thread; linked problems opened and released; change notices
// passed to the data document; label names collected from the model (open or
// on disk) and from the data documents; Problem Properties' data-path change.
#include <cstdio>
#include <map>
#include <thread>

#include "ProblemWorld.h"
#include "model/ModelDoc.h"
#include "problem/OpenProblems.h"
#include "shell/ProblemDocuments.h"

using namespace world;

namespace {

class ProblemDocuments : public ProblemWorld {
protected:
    fw::DocTemplate* DataTemplate(int type) { return DataTemplateOf(type); }

    // Runs `fn` on a thread of its own (a solving thread) and waits for it.
    template <class Fn> void OnWorker(Fn fn)
    {
        std::thread worker(fn);
        worker.join();
    }
};

TEST_F(ProblemDocuments, DataDocumentsAreSharedFoundOrOpenedByThread)
{
    WriteData("d.des", ProblemElectrostatics, kBase, {{LabelBlock, "air"}});

    // A solving thread: a missing file gives nothing and asks nothing; an
    // existing one a private document that no template lists.
    fw::Document* missing = reinterpret_cast<fw::Document*>(1);
    fw::Document* priv = nullptr;
    OnWorker([&] {
        missing = OpenDataDoc(ProblemElectrostatics, dir / "none.des");
        priv = OpenDataDoc(ProblemElectrostatics, dir / "d.des");
    });
    EXPECT_EQ(missing, nullptr);
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(priv->GetDocTemplate(), nullptr);
    EXPECT_NE(dynamic_cast<CDataDoc*>(priv)->GetLabelList(LabelBlock).FindLabel("air"), nullptr);
    EXPECT_TRUE(DataTemplate(ProblemElectrostatics)->GetDocuments().empty());
    priv->Lock();
    priv->Unlock();  // the last unlock deletes it (the sanitizer sees a leak otherwise)
    EXPECT_TRUE(ui.Messages().empty());

    // The interface thread: a missing file becomes a new empty document under
    // that path, without the create question; an existing one opens hidden.
    fw::Document* fresh = OpenDataDoc(ProblemElectrostatics, dir / "none.des");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetPathName(), dir / "none.des");
    EXPECT_TRUE(DataTemplate(ProblemElectrostatics)->Contains(fresh));
    EXPECT_FALSE(fs::exists(dir / "none.des"));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_FALSE(m_app->IsQuiet()) << "the quiet flag is restored";

    // Two problems with one data path hold one document, locked twice.
    WriteModel("m.mod", kBase);
    WriteProblem("a.pbm", {ProblemElectrostatics, kBase, "m.mod", "d.des"});
    WriteProblem("b.pbm", {ProblemElectrostatics, kBase, "m.mod", "d.des"});
    CProblemDoc* a = Open("a.pbm");
    CProblemDoc* b = Open("b.pbm");
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->GetDataDoc(1), nullptr);
    EXPECT_EQ(a->GetDataDoc(1), b->GetDataDoc(1));
    EXPECT_EQ(a->GetDataDoc(1)->LockCount(), 2);
    EXPECT_EQ(a->GetDataDoc(2), nullptr);
    EXPECT_EQ(a->GetDataDoc(3), nullptr);
    // A solving thread never takes the interface's document (the user may
    // edit or close it meanwhile): it reads its own copy of the file.
    fw::Document* own = nullptr;
    OnWorker([&] { own = OpenDataDoc(ProblemElectrostatics, dir / "d.des"); });
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, a->GetDataDoc(1));
    EXPECT_EQ(a->GetDataDoc(1)->LockCount(), 2);
    own->Lock();
    own->Unlock();
}

TEST_F(ProblemDocuments, LinkedProblemsAreReleasedUnlessTheUserHasThemOpen)
{
    WriteModel("m.mod", kBase);
    WriteProblem("h.pbm", {ProblemHeatTransfer, kBase, "m.mod", ""});
    WriteProblem("s.pbm", {ProblemStress, kBase, "m.mod", "", "", ClassPlaneParallel,
                           {{LinkTemperature, "h.pbm", 2, -1}, {LinkForces, "gone.pbm", 0, -1}}});
    CProblemDoc* stress = Open("s.pbm");
    ASSERT_NE(stress, nullptr);

    // Not open anywhere: built from the file, on any thread, and deleted on release.
    CProblemDoc* built = nullptr;
    OnWorker([&] { built = stress->OpenLinkedProblem(0); });
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->m_nType, ProblemHeatTransfer);
    EXPECT_FALSE(problems->Contains(built));
    CProblemDoc::ReleaseLinkedProblem(built);  // deleted: the sanitizer would see a leak otherwise

    EXPECT_EQ(stress->OpenLinkedProblem(1), nullptr) << "a missing file";
    EXPECT_EQ(stress->OpenLinkedProblem(2), nullptr) << "beyond the link count";
    CProblemDoc::ReleaseLinkedProblem(nullptr);

    // Open in the user interface: the interface thread uses that document
    // and keeps it on release; a solving thread reads its own copy.
    CProblemDoc* heat = Open("h.pbm");
    ASSERT_NE(heat, nullptr);
    CProblemDoc* linked = stress->OpenLinkedProblem(0);
    EXPECT_EQ(linked, heat);
    CProblemDoc::ReleaseLinkedProblem(linked);
    EXPECT_TRUE(problems->Contains(heat));
    EXPECT_EQ(heat->m_nType, ProblemHeatTransfer);
    OnWorker([&] {
        linked = stress->OpenLinkedProblem(0);
        EXPECT_NE(linked, heat);
        ASSERT_NE(linked, nullptr);
        EXPECT_EQ(linked->m_nType, ProblemHeatTransfer);
        CProblemDoc::ReleaseLinkedProblem(linked);
    });
    EXPECT_TRUE(problems->Contains(heat));
}

TEST_F(ProblemDocuments, ChangeNoticesReachTheDataDocument)
{
    WriteModel("m.mod", kBase);
    WriteData("d.dms", ProblemMagnetostatics, kBase);
    WriteData("lib.dms", ProblemMagnetostatics, kBase);
    WriteProblem("p.pbm", {ProblemMagnetostatics, kBase, "m.mod", "d.dms", "lib.dms"});
    CProblemDoc* problem = Open("p.pbm");
    ASSERT_NE(problem, nullptr);
    RecordingView sender, other, dataView, libraryView;
    problem->AddView(&sender);
    problem->AddView(&other);
    problem->GetDataDoc(1)->AddView(&dataView);
    problem->GetDataDoc(2)->AddView(&libraryView);
    problem->UpdateAllViewsWithData(&sender, LabelBlock, "iron");
    EXPECT_EQ(sender.updates, 0);
    EXPECT_EQ(other.updates, 1);
    EXPECT_EQ(dataView.updates, 1);
    EXPECT_EQ(libraryView.updates, 0) << "only the data document's views follow the model";
    problem->GetDataDoc(1)->RemoveView(&dataView);
    problem->GetDataDoc(2)->RemoveView(&libraryView);
    problem->RemoveView(&sender);
    problem->RemoveView(&other);
}

TEST_F(ProblemDocuments, ModelLabelsComeFromTheFileByKind)
{
    // usage: 1 block, 2 edge, 4 vertex.
    WriteModel("m.mod", kBase,
               {{"iron", 1}, {"coil", 1 | 2}, {"bound", 2}, {"pin", 4}, {"unused", 0}, {"sixteen_chars_ab", 1}});
    WriteProblem("p.pbm", {ProblemMagnetostatics, kBase, "m.mod", ""});
    CProblemDoc* problem = Open("p.pbm");
    ASSERT_NE(problem, nullptr);

    CLabelNames blocks, edges, vertices;
    CollectModelLabels(*problem, {&blocks, &edges, &vertices});
    EXPECT_EQ(blocks, (CLabelNames{"iron", "coil", "sixteen_chars_ab"}));
    EXPECT_EQ(edges, (CLabelNames{"coil", "bound"}));
    EXPECT_EQ(vertices, CLabelNames{"pin"});

    // Kinds not wanted stay untouched; exclusions compare exactly.
    const CLabelNames defined{"iron", "Coil"};
    CLabelNames undefined;
    CollectModelLabels(*problem, {&undefined, nullptr, nullptr}, {&defined, nullptr, nullptr});
    EXPECT_EQ(undefined, (CLabelNames{"coil", "sixteen_chars_ab"}));

    // A missing or damaged model gives nothing and says nothing.
    std::vector<std::uint8_t> cut = ModelFileBytes(kBase, {{"x", 1}, {"y", 1}});
    cut.erase(cut.end() - 5, cut.end());  // the label table runs past the end
    for (const std::vector<std::uint8_t>& damaged : {std::vector<std::uint8_t>{}, cut}) {
        WriteFileBytes(dir / "m.mod", damaged);
        CLabelNames none;
        CollectModelLabels(*problem, {&none, &none, &none});
        EXPECT_TRUE(none.empty());
    }
    fs::remove(dir / "m.mod");
    CLabelNames none;
    CollectModelLabels(*problem, {&none, &none, &none});
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(ui.Messages().empty());
}

// With the model open, its own records say which labels are used: a region's
// block, edges and vertices; a label on both a block and an edge is listed
// under both kinds.
TEST_F(ProblemDocuments, ModelLabelsComeFromTheOpenModel)
{
    CModelDoc model;
    model.SetAutoDelete(false);
    model.OnNewDocument();
    const double tol = 1e-3;
    CModelVertex* v[4] = {model.AddVertex(0, 0, tol), model.AddVertex(1, 0, tol), model.AddVertex(1, 1, tol),
                          model.AddVertex(0, 1, tol)};
    for (int i = 0; i < 4; ++i)
        model.AddEdge(v[i], v[(i + 1) % 4], 0.0, tol);
    auto label = [&](const char* name) {
        auto* l = static_cast<CModelLabel*>(model.m_labels.Alloc());
        std::snprintf(l->szName, sizeof l->szName, "%s", name);
        ++model.m_nLabels;
        return static_cast<std::int16_t>(model.m_labels.IndexOf(l));
    };
    const std::int16_t copper = label("copper"), pin = label("pin"), unused = label("unused");
    (void)unused;
    model.BlockAtPoint(0.5f, 0.5f)->nLabel = copper;
    v[0]->nLabel = pin;
    CModelVertex* aux = model.AddVertex(0.5f, 0.5f, tol);  // a point vertex made by splitting
    aux->nFlags |= VF_AUX;
    aux->nLabel = pin;
    static_cast<CModelEdge*>(model.m_edges.GetAt(0))->nLabel = copper;
    model.m_pOuterBlock->nLabel = pin;  // the outer block's label is not a use

    CProblemDoc problem;
    problem.m_szModelPath = dir / "open.mod";  // no such file: the open model is read
    problem.m_pModelDoc = &model;
    CLabelNames blocks, edges, vertices;
    CollectModelLabels(problem, {&blocks, &edges, &vertices});
    EXPECT_EQ(blocks, CLabelNames{"copper"});
    EXPECT_EQ(edges, CLabelNames{"copper"});
    EXPECT_EQ(vertices, CLabelNames{"pin"});
    problem.m_pModelDoc = nullptr;
}

TEST_F(ProblemDocuments, LabelNamesOfTheDataDocuments)
{
    WriteModel("m.mod", kBase);
    WriteData("d.dht", ProblemHeatTransfer, kBase, {{LabelBlock, "wall"}, {LabelEdge, "air"}, {LabelBlock, "core"}});
    WriteData("lib.dht", ProblemHeatTransfer, kBase, {{LabelVertex, "probe"}});
    WriteProblem("p.pbm", {ProblemHeatTransfer, kBase, "m.mod", "d.dht", "lib.dht"});
    CProblemDoc* problem = Open("p.pbm");
    ASSERT_NE(problem, nullptr);
    CLabelNames blocks, edges, vertices;
    CollectLabelNames(*problem, 1, {&blocks, &edges, &vertices});
    CollectLabelNames(*problem, 2, {&blocks, &edges, &vertices});
    CollectLabelNames(*problem, 3, {&blocks, &edges, &vertices});
    EXPECT_EQ(blocks, (CLabelNames{"wall", "core"}));
    EXPECT_EQ(edges, CLabelNames{"air"});
    EXPECT_EQ(vertices, CLabelNames{"probe"});
}

// Problem Properties brings back a new data path: the old document is asked
// to save first; Cancel keeps it, its path and its edits.
TEST_F(ProblemDocuments, CancelAtTheSaveQuestionKeepsTheOldDataDocument)
{
    WriteModel("m.mod", kBase);
    WriteData("old.des", ProblemElectrostatics, kBase);
    WriteData("new.des", ProblemElectrostatics, kBase);
    WriteProblem("p.pbm", {ProblemElectrostatics, kBase, "m.mod", "old.des"});
    CProblemDoc* problem = Open("p.pbm");
    ASSERT_NE(problem, nullptr);
    CDataDoc* old = problem->GetDataDoc(1);
    ASSERT_NE(old, nullptr);
    old->NewLabel(LabelBlock);  // an unsaved edit

    CProblemDoc edited(*problem);
    edited.m_szDataPath = dir / "new.des";
    edited.m_nPrecision = PrecisionHigh;

    ui.PushAnswer(fw::AnswerCancel);
    EXPECT_FALSE(problem->CopySettings(edited));
    EXPECT_EQ(problem->GetDataDoc(1), old);
    EXPECT_EQ(problem->m_szDataPath, dir / "old.des");
    EXPECT_TRUE(old->IsModified());
    EXPECT_EQ(problem->m_nPrecision, PrecisionHigh) << "the other settings are taken";

    ui.PushAnswer(fw::AnswerNo);
    EXPECT_TRUE(problem->CopySettings(edited));
    EXPECT_EQ(problem->m_szDataPath, dir / "new.des");
    ASSERT_NE(problem->GetDataDoc(1), nullptr);
    EXPECT_EQ(problem->GetDataDoc(1)->GetPathName(), dir / "new.des");
    EXPECT_EQ(ui.Messages().size(), 2u);
}

// Records the hints and label names a view is told.
class HintView : public fw::View {
public:
    void OnUpdate(fw::View*, long hint, const void* object) override
    {
        seen.push_back(std::to_string(hint) + ":" + (object ? static_cast<const char*>(object) : "-"));
    }
    std::vector<std::string> seen;
};

TEST_F(ProblemDocuments, ModelEditsReachItsProblemsAndTheirDataDocuments)
{
    WriteModel("m.mod", kBase);
    WriteModel("M.mod", kBase);
    WriteData("d.des", ProblemElectrostatics, kBase);
    WriteProblem("p.pbm", {ProblemElectrostatics, kBase, "m.mod", "d.des"});
    WriteProblem("q.pbm", {ProblemElectrostatics, kBase, "M.mod", "d.des"});  // another file on Linux
    WriteProblem("r.pbm", {ProblemElectrostatics, kBase, "m.mod", ""});
    CProblemDoc* p = Open("p.pbm");
    CProblemDoc* q = Open("q.pbm");
    CProblemDoc* r = Open("r.pbm");
    ASSERT_TRUE(p && q && r);
    CModelDoc model;
    model.SetAutoDelete(false);
    ASSERT_TRUE(model.OnNewDocument());
    model.SetPathName(dir / "m.mod", false);
    p->m_pModelDoc = &model;  // r names the file but does not hold the document
    HintView pView, qView, rView, dataView;
    p->AddView(&pView);
    q->AddView(&qView);
    r->AddView(&rView);
    p->GetDataDoc(1)->AddView(&dataView);

    const double tol = 1e-3;
    CModelVertex* v[4] = {model.AddVertex(0, 0, tol), model.AddVertex(1, 0, tol), model.AddVertex(1, 1, tol),
                          model.AddVertex(0, 1, tol)};
    for (int i = 0; i < 4; ++i)
        model.AddEdge(v[i], v[(i + 1) % 4], 0.0, tol);
    model.SelectAtPoint(0.5f, 0.5f, 0.01, 1);
    model.SetSelectionLabels(nullptr, nullptr, "iron");  // block label: hint 0, the name
    model.SetSelectionLabels(nullptr, nullptr, "air");   // the old name, then the new
    model.OnDeleteSelection();                           // hint 0, no name
    const std::vector<std::string> expected = {"0:iron", "0:iron", "0:air", "0:-"};
    // The problem's own views are also told to select the block's new label
    // in their trees (kHintSelectLabel + 0), after each relabelling.
    const std::string select = std::to_string(kHintSelectLabel) + ":";
    const std::vector<std::string> expectedProblem = {"0:iron", select + "iron", "0:iron", "0:air", select + "air",
                                                      "0:-"};
    EXPECT_EQ(pView.seen, expectedProblem);
    EXPECT_EQ(dataView.seen, expected) << "the data document's label trees follow";
    EXPECT_TRUE(qView.seen.empty());
    // Deleting tells every problem that names the file; labels, those that hold the model.
    EXPECT_EQ(rView.seen, std::vector<std::string>{"0:-"});
    p->m_pModelDoc = nullptr;
    p->GetDataDoc(1)->RemoveView(&dataView);
    p->RemoveView(&pView);
    q->RemoveView(&qView);
    r->RemoveView(&rView);
}

}  // namespace

// One file is one document however its path is spelt: File > Open (and the
// command line and recent list, which open the same way) of a problem, a
// model or a data file through a linked folder, a link to the file, a hard
// link, "./" or ".." finds the open document, and a problem whose files are
// named through a link holds the documents already open.
TEST_F(ProblemDocuments, EachFileIsOneDocumentUnderAnySpelling)
{
    fw::DocTemplate* modelDocs = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
        130, "CModelDoc", "", "", [] { return std::make_unique<CModelDoc>(); }, "\nModel\nModel\n\n.mod\n\n"));
    m_app->SetTemplateAt(kModelTemplateSlot, modelDocs);
    fs::create_directory(dir / "ex");
    {
        CModelDoc written;
        written.SetAutoDelete(false);
        ASSERT_TRUE(written.OnNewDocument());
        ASSERT_TRUE(written.OnSaveDocument(dir / "ex/m.mod"));
    }
    WriteData("ex/d.des", ProblemElectrostatics, kBase, {{LabelBlock, "air"}});
    WriteProblem("ex/p.pbm", {ProblemElectrostatics, kBase, "ex/m.mod", "ex/d.des"});
    fs::create_directory_symlink(dir / "ex", dir / "link");
    for (const char* name : {"p.pbm", "m.mod", "d.des"}) {
        fs::create_symlink(dir / ("ex/" + std::string(name)), dir / ("alias-" + std::string(name)));
        fs::create_hard_link(dir / ("ex/" + std::string(name)), dir / ("hard-" + std::string(name)));
    }
    fwtest::InFolder startedHere(dir / "ex");

    CProblemDoc* problem = Open("ex/p.pbm");
    ASSERT_NE(problem, nullptr);
    fw::Document* model = m_app->OpenDocumentFile("m.mod");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(problem->m_pModelDoc, model);
    fw::Document* data = problem->GetDataDoc(1);  // opened hidden for the problem
    ASSERT_NE(data, nullptr);

    const struct {
        const char* name;
        fw::Document* doc;
    } files[] = {{"p.pbm", problem}, {"m.mod", model}, {"d.des", data}};
    for (const auto& f : files) {
        const std::string name = f.name;
        const std::string open = f.doc->GetPathName();
        for (const std::string& spelling : {dir / ("link/" + name), dir / ("alias-" + name), dir / ("hard-" + name),
                                            "./" + name, "../ex/" + name, "../link/" + name}) {
            EXPECT_EQ(m_app->OpenDocumentFile(spelling), f.doc) << spelling;
            EXPECT_EQ(f.doc->GetPathName(), open) << spelling;
        }
        EXPECT_EQ(f.doc->GetDocTemplate()->GetDocuments().size(), 1u) << name;
    }
    EXPECT_EQ(m_app->RecentFiles().Paths(), std::vector<std::string>{dir / "ex/m.mod"});

    // A second problem naming the model and data files through the link
    // holds the documents already open.
    WriteProblem("q.pbm", {ProblemElectrostatics, kBase, "link/m.mod", "alias-d.des"});
    CProblemDoc* second = Open("q.pbm");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_szDataPath, dir / "alias-d.des") << "the path as the file names it";
    EXPECT_EQ(second->GetDataDoc(1), data);
    EXPECT_EQ(data->LockCount(), 2);
    EXPECT_EQ(second->m_pModelDoc, model);
    EXPECT_EQ(DataTemplate(ProblemElectrostatics)->GetDocuments().size(), 1u);
    EXPECT_TRUE(ui.Messages().empty());
}

// Save As of a problem, a model or a data document never lands on the file
// of another open document: an open problem, an open model, or a data
// document that a problem opened hidden, under any spelling.  The refusal
// names the file; nothing is written and the document keeps its name.  A
// file that no document holds, and the document's own, save as before.
TEST_F(ProblemDocuments, SaveAsNeverLandsOnTheFileOfAnotherOpenDocument)
{
    fw::DocTemplate* modelDocs = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
        130, "CModelDoc", "", "", [] { return std::make_unique<CModelDoc>(); }, "\nModel\nModel\n\n.mod\n\n"));
    m_app->SetTemplateAt(kModelTemplateSlot, modelDocs);
    for (const char* name : {"m.mod", "n.mod"}) {
        CModelDoc written;
        written.SetAutoDelete(false);
        ASSERT_TRUE(written.OnNewDocument());
        ASSERT_TRUE(written.OnSaveDocument(dir / name));
    }
    WriteData("d.des", ProblemElectrostatics, kBase, {{LabelBlock, "air"}});
    WriteData("e.des", ProblemElectrostatics, kBase, {{LabelBlock, "iron"}});
    WriteProblem("p.pbm", {ProblemElectrostatics, kBase, "m.mod", "d.des"});
    WriteProblem("q.pbm", {ProblemElectrostatics, kBase, "n.mod", "e.des"});
    fs::create_directory_symlink(dir.Path(), dir / "link");
    CProblemDoc* p = Open("p.pbm");
    CProblemDoc* q = Open("q.pbm");
    ASSERT_TRUE(p && q);
    fw::Document* m = modelDocs->OpenDocumentFile(dir / "m.mod", true, false);
    fw::Document* n = modelDocs->OpenDocumentFile(dir / "n.mod", true, false);
    fw::Document* d = p->GetDataDoc(1);
    ASSERT_TRUE(m && n && d && q->GetDataDoc(1));  // e.des: opened hidden for q only

    std::map<std::string, std::string> bytes;
    for (const char* name : {"p.pbm", "q.pbm", "m.mod", "n.mod", "d.des", "e.des"})
        bytes[name] = fwtest::ReadBytes(dir / name);
    auto refusal = [](const std::string& path) {
        return "The file " + path + " is open in the program.\nChoose another name, or close that file first.";
    };

    const struct {
        const char* kind;
        fw::Document* doc;
        const char* own;
    } savers[] = {{"problem", p, "p.pbm"}, {"model", m, "m.mod"}, {"data", d, "d.des"}};
    for (const auto& s : savers) {
        for (const char* held : {"q.pbm", "n.mod", "e.des", "link/q.pbm", "link/e.des"}) {
            ui.Clear();
            ui.PushFileName(dir / held);
            EXPECT_FALSE(s.doc->DoSave({})) << s.kind << " onto " << held;
            EXPECT_EQ(ui.Texts(), std::vector<std::string>{refusal(dir / held)}) << s.kind << " onto " << held;
            EXPECT_EQ(s.doc->GetPathName(), dir / s.own) << s.kind << " onto " << held;
        }
        for (const auto& [name, content] : bytes)
            EXPECT_EQ(fwtest::ReadBytes(dir / name), content) << s.kind << ": " << name;

        // Its own file, through the link too: saved without a word.
        ui.Clear();
        ui.PushFileName(dir / ("link/" + std::string(s.own)));
        EXPECT_TRUE(s.doc->DoSave({})) << s.kind;
        EXPECT_TRUE(ui.Texts().empty()) << s.kind;
        ASSERT_TRUE(s.doc->DoSave(dir / s.own)) << s.kind;
        bytes[s.own] = fwtest::ReadBytes(dir / s.own);

        // A file that no open document holds is replaced (the dialog asked).
        const std::string free = dir / ("free-" + std::string(s.own));
        fwtest::WriteBytes(free, "old");
        ui.PushFileName(free);
        EXPECT_TRUE(s.doc->DoSave({})) << s.kind;
        EXPECT_TRUE(ui.Texts().empty()) << s.kind;
        EXPECT_EQ(s.doc->GetPathName(), free) << s.kind;
        EXPECT_NE(fwtest::ReadBytes(free), "old") << s.kind;
    }
    EXPECT_EQ(q->GetDataDoc(1)->GetPathName(), dir / "e.des");
    EXPECT_EQ(modelDocs->GetDocuments().size(), 2u);
}
