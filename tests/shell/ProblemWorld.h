// A small world of problem files for the checks and the Solve command: a
// temporary folder, an application with the problem, model and data
// templates (documents open without windows), and writers of the files a
// problem names with time stamps the test chooses.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/PropertyStream.h"
#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/View.h"
#include "problem/ProblemTypes.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "support/LittleEndian.h"
#include "support/TempDir.h"

namespace world {

namespace fs = std::filesystem;

// A label of a model file: its name and file usage bits (1 block, 2 edge, 4 vertex).
struct ModelLabel {
    std::string name;
    unsigned usage;
};

// A label of a data file; `dependsOnSolution` gives it an item with code bit 15.
struct DataLabel {
    int kind;
    std::string name;
    bool dependsOnSolution = false;
};

using fwtest::TempDir;
using fwtest::WriteFileBytes;

using fwtest::PutU16;
using fwtest::PutU32;

// A model file with no geometry: signature, the 58-byte header (stamp, label
// count, label-table offset, one unit per metre) and the label table.
inline std::vector<std::uint8_t> ModelFileBytes(std::uint32_t stamp, const std::vector<ModelLabel>& labels)
{
    std::vector<std::uint8_t> b(64, 0);
    std::copy_n("EM 300", 6, b.begin());
    PutU32(b, 6 + 0, stamp);
    PutU16(b, 6 + 12, static_cast<std::uint16_t>(labels.size()));
    PutU32(b, 6 + 14, 64);
    const double unitsPerMetre = 1.0;
    std::memcpy(&b[6 + 34], &unitsPerMetre, 8);
    for (const ModelLabel& label : labels) {
        std::vector<std::uint8_t> record(18, 0);
        PutU16(record, 0, label.usage);
        std::copy_n(label.name.data(), std::min<std::size_t>(16, label.name.size()), record.begin() + 2);
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

// A results file: signature "ER" " 310", a 38-byte header starting with the time.
inline std::vector<std::uint8_t> ResultsFileBytes(std::uint32_t time)
{
    std::vector<std::uint8_t> b(6 + 38 + 16, 0);
    std::copy_n("ER 310", 6, b.begin());
    PutU32(b, 6, time);
    return b;
}

// A view that records the commands it gets and passes them on to its document.
class RecordingView : public fw::View {
public:
    int updates = 0;
    void OnUpdate(fw::View*, long, const void*) override { ++updates; }
};

class ProblemWorld : public testing::Test {
protected:
    // Stamps in the past, so "now" (a missing results file) is later than all.
    static constexpr std::uint32_t kBase = 1'600'000'000;

    ProblemWorld() : ui(fw::InstallScriptedUi())
    {
        m_app = std::make_unique<fw::Application>();
        auto add = [&](int slot, int id, const char* kind, fw::DocTemplate::DocumentFactory factory) {
            fw::DocTemplate* t = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
                id, kind, "", "", std::move(factory), "\nDoc\nDoc\n\n\n\n"));
            m_app->SetTemplateAt(slot, t);
            return t;
        };
        problems = add(kProblemTemplateSlot, 129, "CProblemDoc", [] { return std::make_unique<CProblemDoc>(); });
        models = add(kModelTemplateSlot, 130, "CModelDoc", [] { return std::unique_ptr<fw::Document>(); });
        for (int type : {0, 1, 2, 4, 5, 6})
            add(kDataTemplateSlot + type, 131 + type, "CDataDoc",
                [type] { return std::unique_ptr<fw::Document>(CreateDataDoc(type)); });
        SetSolveProgressFactory([] { return std::make_unique<fw::ScriptedProgress>(); });
        ClearSolverStages();
        RunPostedNotices();
    }

    ~ProblemWorld() override
    {
        ClearSolverStages();
        SetSolveProgressFactory({});
        RunPostedNotices();
        DropApplication();
    }

    // For tests that build their own application (only one exists at a time).
    void DropApplication()
    {
        if (m_app)
            m_app->CloseAllDocuments();
        m_app.reset();
        problems = models = nullptr;
    }

    void WriteModel(const std::string& name, std::uint32_t stamp, const std::vector<ModelLabel>& labels = {})
    {
        WriteFileBytes(dir / name, ModelFileBytes(stamp, labels));
    }

    void WriteResults(const std::string& problemName, std::uint32_t time)
    {
        fs::path p(dir / problemName);
        p.replace_extension(".res");
        WriteFileBytes(p.string(), ResultsFileBytes(time));
    }

    void WriteData(const std::string& name, int type, std::uint32_t stamp, const std::vector<DataLabel>& labels = {})
    {
        std::unique_ptr<CDataDoc> doc = CreateDataDoc(type);
        for (const DataLabel& l : labels) {
            CLabelItem* item = doc->GetLabelList(l.kind).AddLabel(l.name);
            AppendFloatItem(*item, 99, {1.0f});
            if (l.dependsOnSolution)
                AppendFloatItem(*item, static_cast<std::uint16_t>(kCodeDependsOnSolution | 98), {2.0f});
        }
        doc->SetTimeStamp(stamp);
        ASSERT_TRUE(doc->OnSaveDocument(dir / name));
    }

    // Writes a problem file; paths name files in the folder ("" for none).
    struct Problem {
        Problem(int type, std::uint32_t stamp, std::string model, std::string data, std::string library = {},
                int modelClass = ClassPlaneParallel, std::vector<CProblemLink> links = {})
            : type(type), stamp(stamp), model(std::move(model)), data(std::move(data)), library(std::move(library)),
              modelClass(modelClass), links(std::move(links))
        {
        }
        int type;
        std::uint32_t stamp;
        std::string model, data, library;
        int modelClass;
        std::vector<CProblemLink> links;  // paths are names in the folder
    };
    void WriteProblem(const std::string& name, const Problem& p)
    {
        CProblemDoc doc;
        doc.m_nType = p.type;
        doc.m_nClass = p.modelClass;
        doc.m_szModelPath = p.model.empty() ? "" : dir / p.model;
        doc.m_szDataPath = p.data.empty() ? "" : dir / p.data;
        doc.m_szLibraryPath = p.library.empty() ? "" : dir / p.library;
        doc.m_nLinks = static_cast<int>(p.links.size());
        for (std::size_t i = 0; i < p.links.size(); ++i) {
            doc.m_Links[i] = p.links[i];
            doc.m_Links[i].m_szPath = dir / p.links[i].m_szPath;
        }
        doc.m_tTimeStamp = p.stamp;
        ASSERT_TRUE(doc.OnSaveDocument(dir / name));
    }

    // Opens a problem as the user does (a template document, without window).
    CProblemDoc* Open(const std::string& name)
    {
        return dynamic_cast<CProblemDoc*>(problems->OpenDocumentFile(dir / name, false, false));
    }

    fw::ScriptedUi& ui;
    TempDir dir;
    std::unique_ptr<fw::Application> m_app;
    fw::DocTemplate* problems = nullptr;
    fw::DocTemplate* models = nullptr;
};

}  // namespace world
