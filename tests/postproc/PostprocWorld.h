// The world of the results-document tests: the problem world of the shell
// tests (a temporary folder, an application with the problem, model and data
// templates, documents without windows) with the results templates and the
// postprocessor families in ResultsFamilies(), and writers of the files a
// problem names.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "platform/core/Application.h"
#include "platform/core/Archive.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/View.h"
#include "postproc/core/ResultsTemplates.h"
#include "postproc/core/ShowDoc.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemWorld.h"
#include "shell/TemplateSlots.h"
#include "support/TempDir.h"

namespace postproctest {

// A view that records what its document tells it.
class RecordingView : public fw::View {
public:
    struct Update {
        long hint;
        double factor;  // hint 3: the factor the data points at
    };
    std::vector<Update> updates;
    // The float document's own extent notice (CFloatDoc::SetExtent) is left out.
    void OnUpdate(fw::View*, long hint, const void* data) override
    {
        if (hint == CFloatDoc::kHintExtentChanged)
            return;
        updates.push_back({hint, hint == ShowDoc::kHintLengthUnit && data ? *static_cast<const double*>(data) : 0.0});
    }
};

// One property item of a data label: code word and float payload.
struct Item {
    std::uint16_t code;
    std::vector<float> values;
};
struct Label {
    int kind;
    std::string name;
    std::vector<Item> items;
};

class PostprocWorld : public world::ProblemWorld {
protected:
    PostprocWorld()
    {
        ResultsFamilies().Clear();
        AddResultsFamilies();
        ResultsFamilies().RegisterAllTemplates();
    }

    ~PostprocWorld() override
    {
        DropApplication();
        ResultsFamilies().Clear();
    }

    std::string Path(const std::string& name) const { return dir.File(name); }

    void WriteData(const std::string& name, int type, const std::vector<Label>& labels)
    {
        std::unique_ptr<CDataDoc> doc = CreateDataDoc(type);
        for (const Label& l : labels) {
            CLabelItem* item = doc->GetLabelList(l.kind).AddLabel(l.name);
            for (const Item& it : l.items)
                item->AppendPropertyItem(it.values.data(), it.code, 4 * it.values.size());
        }
        ASSERT_TRUE(doc->OnSaveDocument(Path(name)));
    }

    // A problem file naming files of the folder; its stamp is old, so results
    // written now are current.
    void WriteProblem(const std::string& name, int type, const std::string& model, const std::string& data,
                      int modelClass = 0, const std::vector<CProblemLink>& links = {}, int unit = 0)
    {
        CProblemDoc doc;
        doc.m_nType = type;
        doc.m_nClass = modelClass;
        doc.m_nUnit = unit;
        doc.m_szModelPath = Path(model);
        doc.m_szDataPath = data.empty() ? "" : Path(data);
        doc.m_nLinks = static_cast<int>(links.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            doc.m_Links[i] = links[i];
            doc.m_Links[i].m_szPath = Path(links[i].m_szPath);
        }
        doc.m_tTimeStamp = 1;
        ASSERT_TRUE(doc.OnSaveDocument(Path(name)));
    }

    CProblemDoc* OpenProblem(const std::string& name)
    {
        return dynamic_cast<CProblemDoc*>(problems->OpenDocumentFile(Path(name), false, false));
    }

    // View Results on the problem: the results document, or null.
    ShowDoc* ViewResults(CProblemDoc& problem)
    {
        problem.OnAnalyzeResults();
        return dynamic_cast<ShowDoc*>(problem.m_pResultsDoc);
    }

    // The texts the scripted interface showed since the last call.
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> texts = ui.Texts();
        ui.Clear();
        return texts;
    }
};

// A results file: signature, header with a time later than every stamp the
// tests write, and the body.
inline std::vector<std::uint8_t> ResultsFile(const std::vector<std::uint8_t>& body)
{
    fw::ArchiveWriter out;
    out.Bytes("ER", 2);
    out.Bytes(" 310", 4);
    out.U32(static_cast<std::uint32_t>(std::time(nullptr)) + 1000);
    out.Zeros(34);
    out.Bytes(body.data(), body.size());
    return out.Take();
}

}  // namespace postproctest
