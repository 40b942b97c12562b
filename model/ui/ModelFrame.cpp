/*
 * Ties the window state of a model child window to flags in the view it holds. Activation decides
 * whether the view drops its next press and brings insert mode back from the saved copy;
 * deactivation removes the marker and clears the live flag. The state lives in the view, so these
 * handlers do nothing to it while the frame holds no CModelView. Registration at the end lets the
 * framework build both by name.
 */
#include "model/ui/ModelFrame.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include "model/ModelDoc.h"
#include "model/ui/ModelView.h"
#include "model/ui/MoveSelectionDlg.h"
#include "model/ui/SelectionPropertySheet.h"
#include "platform/qt/QtMainWindow.h"

namespace {

// One probe shared by all frames, built on first use. While it is empty, activation asks Qt
// instead.
CModelFrame::PointerProbe& Probe()
{
    static CModelFrame::PointerProbe probe;
    return probe;
}

CModelFrame::PointerState QtPointerState()
{
    return {(QGuiApplication::mouseButtons() & Qt::LeftButton) != 0, QApplication::widgetAt(QCursor::pos())};
}

}  // namespace

void CModelFrame::SetPointerProbe(PointerProbe probe) { Probe() = std::move(probe); }

CModelFrame::CModelFrame(fw::QtMainWindow* main, int menuId) : CFloatFrame(main, menuId)
{
    // Reacts only when the active bit goes from set to clear, so other state changes do not count
    // as a deactivation.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
            OnFrameDeactivated();
    });
}

CModelView* CModelFrame::ModelView() const { return qobject_cast<CModelView*>(ViewWidget()); }

void CModelFrame::OnFrameActivated()
{
    if (CModelView* view = ModelView()) {
        // Activation by a left press over the view: the press is the
        // activation and nothing more.  A press on the title bar or a
        // border leaves the view's next click alone.
        const PointerState pointer = Probe() ? Probe()() : QtPointerState();
        // widgetAt gives the innermost widget, which may be a child such as the viewport, hence
        // the ancestor test.
        const bool pressOverView =
            pointer.leftDown && pointer.under && (pointer.under == view || view->isAncestorOf(pointer.under));
        // Written in both cases, so a flag left from an earlier activation cannot eat a later
        // click.
        view->m_bSwallowClick = pressOverView ? 1 : 0;
        view->m_bInsertMode = view->m_bSavedInsertMode;
        view->UpdateCursor();
    }
    CFloatFrame::OnFrameActivated();
}

void CModelFrame::OnFrameDeactivated()
{
    if (CModelView* view = ModelView()) {
        view->HideMarker();
        view->m_bInsertMode = 0;  // m_bSavedInsertMode keeps it
        view->UpdateCursor();
    }
}

void CModelFrame::resizeEvent(QResizeEvent* event)
{
    if (CModelView* view = ModelView()) {
        // The flag is dropped without putting the patch back, because the patch belongs to the
        // picture before the resize. m_bSkipMarker then makes the view's next mouse move leave the
        // marker unpainted once.
        view->m_bMarkerShown = 0;
        view->m_bSkipMarker = 1;
        view->m_bSwallowClick = 0;
    }
    CFloatFrame::resizeEvent(event);
}

void RegisterModelWindowKinds(fw::QtMainWindow* main)
{
    InstallTransformDialog();
    InstallSelectionSheet();
    fw::RegisterViewKind("CModelView", [](fw::Document* doc, QWidget* parent) {
        auto* view = new CModelView(parent);
        if (doc)
            doc->AddView(view);
        return fw::ViewParts{view, view};
    });
    fw::RegisterFrameKind("CModelFrame", [main](fw::DocTemplate& t, fw::Document* d, fw::Frame*) {
        return fw::CreateFrameWithView<CModelFrame>(main, t, d);
    });
}
