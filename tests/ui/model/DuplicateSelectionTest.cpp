// Duplicate Selection in a real model window: the transformation dialog in
// its Duplicate form, the view widened to show the copies, the copies drawn
// highlighted in the view while the real question box is up, and then Yes
// making and selecting them, or No putting the view back.
// With VELLUMET_GRAB_DIR set, the main window with the preview and the
// question box are saved there as pictures.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/DrawStyles.h"
#include "model/ModelDoc.h"
#include "model/ModelInvariants.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "model/ui/MoveSelectionDlg.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/QtUi.h"
#include "resources/CommandIds.h"
#include "resources/ids/ModelDialogsIds.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

constexpr double kTol = 1e-3;

QString GrabPath(const char* name)
{
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    return dir ? QString::fromLocal8Bit(dir) + "/" + name : QString();
}

// Runs `act` on the modal window of type W once it is up; a repeating timer
// looks for it and gives up after a bounded number of looks.
template <class W> class WhenModal : public QObject {
public:
    explicit WhenModal(std::function<void(W&)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (++m_looks > 4000) {
                m_timer.stop();
                return;
            }
            auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            m_timer.stop();
            answered = true;
            m_act(*w);
        });
        m_timer.start();
    }
    bool answered = false;

private:
    std::function<void(W&)> m_act;
    QTimer m_timer;
    int m_looks = 0;
};

// The real message boxes, without looking for Esc in the event queue (which
// would run this test's timers inside a paint of the view).
class QuestionUi : public fw::QtUi {
public:
    bool EscPressed() override { return false; }
};

// The colour of a highlighted edge in the view's picture.
QRgb Highlight()
{
    const fw::Color c = g_pCurrentDrawStyles->GetPen(7).color;
    return qRgb(c.r, c.g, c.b);
}

class DuplicateSelectionTest : public testing::Test {
public:
    void SetUp() override
    {
        fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath("copies.mod").toStdString();
        {
            CModelDoc blank;
            blank.SetAutoDelete(false);
            ASSERT_TRUE(blank.OnNewDocument());
            ASSERT_TRUE(blank.OnSaveDocument(path));
        }
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        app->MainFrame()->resize(1000, 760);
        doc = dynamic_cast<CModelDoc*>(app->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr);
        QApplication::processEvents();
        for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
            if (auto* frame = qobject_cast<CModelFrame*>(w))
                if (frame->ModelView() && frame->ModelView()->GetDocument() == doc)
                    view = frame->ModelView();
        ASSERT_NE(view, nullptr);
        // The real question box, owned by the main window.
        auto qt = std::make_unique<QuestionUi>();
        qt->SetOwnerWindow(app->MainFrame());
        fw::SetUi(std::move(qt));
        // A 2 x 2 square with an arc bulging below, the square selected.
        auto v = [&](float x, float y) { return doc->AddVertex(x, y, kTol); };
        doc->AddEdge(v(0, 0), v(2, 0), 0.0, kTol);
        doc->AddEdge(v(2, 0), v(2, 2), 0.0, kTol);
        doc->AddEdge(v(2, 2), v(0, 2), 0.0, kTol);
        doc->AddEdge(v(0, 2), v(0, 0), 0.0, kTol);
        doc->AddEdge(v(0, 0), v(2, 0), -1.2, kTol);
        doc->SetBlockSelection(doc->BlockAtPoint(1, 1), 1);
        view->SetVisibleRect(CRect2f(-1, -1, 4, 3));
        view->UpdateNow();
        before = view->GetVisibleRect();
    }
    void TearDown() override
    {
        fw::InstallScriptedUi();
        CTransformParams::LastUsed() = CTransformSettings{};
        for (fw::Document* d : app->GetOpenDocuments())
            d->SetModifiedFlag(0);
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Fills in the Duplicate dialog: displacement (3, 0), two copies.
    static void AskForTwoCopies(CTransformDlg& dlg)
    {
        dialogtest::Click(dlg.GetDlgItem(IDC_TRANSFORM_DISPLACEMENT));
        dialogtest::Pump();
        for (auto [id, text] : {std::pair{IDC_TRANSFORM_VECTOR_X, "3"}, std::pair{IDC_TRANSFORM_VECTOR_Y, "0"},
                                std::pair{IDC_TRANSFORM_COPIES, "2"}}) {
            dlg.GotoDlgCtrl(dlg.GetDlgItem(id));
            dialogtest::Pump();
            dialogtest::Retype(text);
            dialogtest::Pump();
        }
        dialogtest::Click(dlg.GetDlgItem(fw::IdOk));
    }
    // Highlighted pixels of the view's picture inside a world rectangle.
    int HighlightedIn(float x0, float y0, float x1, float y1) const
    {
        const QImage& image = view->BackingImage();
        auto pixel = [&](float x, float y) {
            const CPointI p = view->WorldToClient(CPointF(x, y));
            return view->ClientFromLogical(fw::Point{p.x, p.y});
        };
        const QPoint a = pixel(x0, y0), b = pixel(x1, y1);
        int n = 0;
        for (int y = std::min(a.y(), b.y()); y <= std::max(a.y(), b.y()); ++y)
            for (int x = std::min(a.x(), b.x()); x <= std::max(a.x(), b.x()); ++x)
                if (image.valid(x, y) && image.pixel(x, y) == Highlight())
                    ++n;
        return n;
    }
    // Runs the command and answers the question with `button`; what the
    // window showed meanwhile goes to `seen`.
    void Duplicate(QMessageBox::StandardButton button)
    {
        WhenModal<CTransformDlg> dialog([](CTransformDlg& dlg) {
            EXPECT_EQ(dlg.windowTitle().toStdString(), "Duplicate Selection");
            AskForTwoCopies(dlg);
        });
        WhenModal<QMessageBox> question([&](QMessageBox& box) {
            seenText = box.text().toStdString();
            seenPreview = doc->m_bDuplicatePreview;
            seenRect = view->GetVisibleRect();
            QApplication::processEvents();
            seenCopy2 = HighlightedIn(6.1f, -0.1f, 7.9f, 2.1f);
            if (const QString path = GrabPath("duplicate-preview.png"); !path.isEmpty()) {
                QImage shot = app->MainFrame()->grab().toImage();
                QPainter p(&shot);
                p.drawImage(box.mapToGlobal(QPoint(0, 0)) - app->MainFrame()->mapToGlobal(QPoint(0, 0)),
                            box.grab().toImage());
                p.end();
                shot.save(path);
                box.grab().save(GrabPath("duplicate-question.png"));
            }
            // Clicked from the box's own loop: the box may be found visible
            // while it is still being shown, before its loop runs.
            QTimer::singleShot(20, &box, [&box, button] { box.button(button)->click(); });
        });
        fw::CommandMessage run{fw::CommandMessage::Execute, ID_MODEL_DUPLICATE_SELECTION, nullptr};
        ASSERT_TRUE(doc->OnCmdMsg(run));
        EXPECT_TRUE(dialog.answered);
        EXPECT_TRUE(question.answered);
        view->UpdateNow();
    }

    QTemporaryDir dir;
    std::unique_ptr<CDesktopApp> app;
    CModelDoc* doc = nullptr;
    CModelView* view = nullptr;
    CRect2f before;
    std::string seenText;
    bool seenPreview = false;
    CRect2f seenRect;
    int seenCopy2 = 0;
};

TEST_F(DuplicateSelectionTest, YesMakesTheHighlightedCopiesAndSelectsThem)
{
    Duplicate(QMessageBox::Yes);
    EXPECT_EQ(seenText, "Do you want to create\nall the hilighted items?");
    EXPECT_TRUE(seenPreview);
    EXPECT_GE(seenRect.x1, 8.0f) << "the view widened to show the second copy";
    EXPECT_GT(seenCopy2, 20) << "the second copy is drawn highlighted";
    EXPECT_FALSE(doc->m_bDuplicatePreview);
    EXPECT_EQ(doc->m_nSelBlocks, 2);
    EXPECT_NE(doc->BlockAtPoint(7, 1), doc->m_pOuterBlock);
    EXPECT_TRUE(doc->BlockAtPoint(7, 1)->nFlags & BF_SELECTED);
    EXPECT_FALSE(doc->BlockAtPoint(1, 1)->nFlags & BF_SELECTED);
    EXPECT_EQ(CheckModelInvariants(*doc), "");
    EXPECT_EQ(CheckModelGeometry(*doc), "");
}

TEST_F(DuplicateSelectionTest, NoPutsTheViewBackAndDrawsNoCopy)
{
    const int regions = doc->m_nBlocks;
    Duplicate(QMessageBox::No);
    EXPECT_TRUE(seenPreview);
    EXPECT_GT(seenCopy2, 20);
    EXPECT_EQ(doc->m_nBlocks, regions);
    EXPECT_EQ(doc->BlockAtPoint(7, 1), doc->m_pOuterBlock);
    const CRect2f back = view->GetVisibleRect();
    // Set back through the pixel mapping: float rounding of the scale.
    EXPECT_NEAR(back.x0, before.x0, 1e-4);
    EXPECT_NEAR(back.x1, before.x1, 1e-4);
    EXPECT_NEAR(back.y0, before.y0, 1e-4);
    EXPECT_NEAR(back.y1, before.y1, 1e-4);
    EXPECT_EQ(HighlightedIn(2.5f, -0.5f, 3.9f, 2.5f), 0) << "the first copy's preview is gone";
}

}  // namespace
