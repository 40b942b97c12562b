// What the label-sheet tests share: a data document of one problem type
// whose labels are edited as the label trees edit them (CDataDoc's label
// operations, with the sheets RegisterScalarLabelSheets installs), a script
// that drives the sheet while it is shown, and a save and read of the data
// file to see what was stored.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/MaterialCurve.h"
#include "data/ui/LabelSheets.h"
#include "platform/qt/PropertySheet.h"
#include "problem/ProblemTypes.h"
#include "support/TempDir.h"
#include "support/TestUi.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace labelsheettest {

// What a test does with the sheet while it is shown.
using Script = std::function<void(fw::PropertySheet& sheet, fw::PropertyPage& page)>;

inline std::string Text(fw::PropertyPage& page, int id) { return page.GetDlgItemText(id); }

inline QWidget* Item(fw::ControlHost& host, int id)
{
    QWidget* w = host.GetDlgItem(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Puts the focus into field `id` and replaces its text, as pasting does.
inline void Type(fw::PropertyPage& page, int id, const std::string& text)
{
    page.GotoDlgCtrl(Item(page, id));
    dialogtest::Pump();
    ASSERT_TRUE(Item(page, id)->hasFocus()) << id;
    dialogtest::Paste(text);
}

inline bool Checked(fw::ControlHost& host, int id) { return host.IsDlgButtonChecked(id) == 1; }
inline bool Enabled(fw::ControlHost& host, int id) { return Item(host, id)->isEnabled(); }
inline void Ok(fw::PropertySheet& sheet) { sheet.PressButton(fw::IdOk); }
inline void Cancel(fw::PropertySheet& sheet) { sheet.PressButton(fw::IdCancel); }

// Cancel after a curve edit asks 30028: No keeps the sheet open, Yes closes it.
inline void CancelAskingToDiscardCurves(fw::PropertySheet& sheet)
{
    fw::TestUi().PushAnswer(fw::AnswerNo);
    Cancel(sheet);
    EXPECT_TRUE(sheet.isVisible()) << "No stays";
    ASSERT_FALSE(fw::TestUi().Texts().empty());
    EXPECT_EQ(fw::TestUi().Texts().back(),
              "You have made changes in conductivity or source curves\nDo you want to discard these changes?");
    fw::TestUi().PushAnswer(fw::AnswerYes);
    Cancel(sheet);
    EXPECT_FALSE(sheet.isVisible());
}

class Fixture : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterScalarLabelSheets();
        CMaterialCurve::SetEditor({});
    }
    void TearDown() override
    {
        CMaterialCurve::SetEditor({});
        for (int type = 0; type < kProblemTypeCount; ++type)
            for (int kind = 0; kind < kLabelKindCount; ++kind)
                CDataDoc::SetLabelSheet(type, kind, nullptr);
    }

    // A new, empty data document of the type.
    CDataDoc& Doc(int type)
    {
        m_doc = CreateDataDoc(type);
        m_doc->SetAutoDelete(false);
        return *m_doc;
    }
    // A new label of the current document, which stays unmodified.
    CLabelItem& Label(int kind, const char* name = "wall")
    {
        CLabelItem* label = m_doc->GetLabelList(kind).AddLabel(name);
        m_doc->SetModifiedFlag(0);
        return *label;
    }

    // Runs the label's sheet (as EditLabel does, with the given model class
    // and length unit) and `script` on it while it is shown.  A sheet the
    // script leaves open is cancelled and the test fails.
    int Run(CLabelItem& label, int modelClass, int unit, const Script& script)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<fw::PropertySheet*>(QApplication::activeModalWidget());
            if (!sheet) {
                ADD_FAILURE() << "no sheet is shown";
                return;
            }
            dialogtest::Activate(*sheet);
            ran = true;
            script(*sheet, *sheet->GetActivePage());
            if (sheet->isVisible()) {
                ADD_FAILURE() << "the sheet is still open";
                sheet->EndDialog(fw::IdCancel);
            }
        });
        int result = 0;
        switch (label.GetKind()) {
        case LabelBlock: result = m_doc->EditBlockLabel(label, modelClass, unit); break;
        case LabelEdge: result = m_doc->EditEdgeLabel(label, modelClass, unit); break;
        default: result = m_doc->EditVertexLabel(label, modelClass, unit); break;
        }
        EXPECT_TRUE(ran);
        return result;
    }

    // The document as saved to a data file and read again.
    std::unique_ptr<CDataDoc> SavedAndRead()
    {
        const std::string path = m_dir / ("labels" + std::to_string(m_doc->GetProblemType()) + ".dat");
        EXPECT_TRUE(m_doc->OnSaveDocument(path));
        std::unique_ptr<CDataDoc> read = CreateDataDoc(m_doc->GetProblemType());
        read->SetAutoDelete(false);
        EXPECT_TRUE(read->OnOpenDocument(path));
        return read;
    }

    fwtest::TempDir m_dir;
    std::unique_ptr<CDataDoc> m_doc;
};

}  // namespace labelsheettest
