// The transformation dialog of Move Selection and Duplicate Selection, driven
// offscreen: which fields each kind shows, polar entry, refused fields, the
// settings kept from one accepted dialog to the next, and Cancel.
//
// With VELLUMET_GRAB_DIR set, the Move dialog in polar axisymmetric form is
// saved there as model-move-polar.png and the Duplicate dialog as
// model-duplicate.png.
#include <cstdlib>
#include <functional>
#include <set>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "model/TransformParams.h"
#include "model/ui/MoveSelectionDlg.h"
#include "platform/core/ScriptedUi.h"
#include "resources/ids/ModelDialogsIds.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

using dialogtest::Pump;

QString GrabPath(const char* name)
{
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    // The null string for an unset variable tells the callers to save no picture.
    return dir ? QString::fromLocal8Bit(dir) + "/" + name : QString();
}

// The last accepted settings are shared by all dialogs and outlive a test. Each test therefore
// starts from default settings, and the fixture puts the former ones back afterwards.
class TransformDialogTest : public testing::Test {
public:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        // The copy must be taken before the next line overwrites the shared settings.
        saved = CTransformParams::LastUsed();
        CTransformParams::LastUsed() = CTransformSettings{};
    }
    void TearDown() override
    {
        CTransformParams::LastUsed() = saved;
        // Removes the editor that InstallTransformDialog sets, so that a later test does not open
        // a dialog from Edit.
        CTransformParams::SetEditor({});
    }

    static std::unique_ptr<CTransformDlg> Open(CTransformParams& params)
    {
        // The dialog works on the caller's params, so these must outlive it. The tests declare
        // params first, and C++ destroys locals in reverse order.
        auto dlg = std::make_unique<CTransformDlg>(params);
        EXPECT_TRUE(dlg->CreateDialogWindow());
        dialogtest::Activate(*dlg);
        return dlg;
    }
    static void TypeInto(fw::Dialog& dlg, int id, const std::string& text)
    {
        // Retype goes to the control with the focus, so the focus is moved and the events are
        // processed before typing.
        dlg.GotoDlgCtrl(dlg.GetDlgItem(id));
        Pump();
        dialogtest::Retype(text);
        Pump();
    }
    static void ClickItem(fw::Dialog& dlg, int id)
    {
        dialogtest::Click(dlg.GetDlgItem(id));
        Pump();
    }
    static std::set<int> ShownEdits(fw::Dialog& dlg)
    {
        std::set<int> out;
        for (int id : {IDC_TRANSFORM_VECTOR_X, IDC_TRANSFORM_VECTOR_Y, IDC_TRANSFORM_POINT_X, IDC_TRANSFORM_POINT_Y,
                       IDC_TRANSFORM_ANGLE, IDC_TRANSFORM_FACTOR, IDC_TRANSFORM_LINE_ANGLE, IDC_TRANSFORM_COPIES})
            if (dlg.GetDlgItem(id)->isVisible() && dlg.GetDlgItem(id)->isEnabled())
                out.insert(id);
        return out;
    }

    fw::ScriptedUi* ui = nullptr;
    CTransformSettings saved;
};

TEST_F(TransformDialogTest, EachKindShowsOnlyItsFields)
{
    struct Case {
        int mode;
        int radio;
        std::set<int> shown;
        const char* caption;
    };
    // Mode 0 is Duplicate and mode 1 is Move. The number of copies appears only for a duplicated
    // displacement or rotation, not for a symmetry.
    const Case cases[] = {
        {0, IDC_TRANSFORM_DISPLACEMENT, {IDC_TRANSFORM_VECTOR_X, IDC_TRANSFORM_VECTOR_Y, IDC_TRANSFORM_COPIES},
         "Displacement vector {gd}:"},
        {0, IDC_TRANSFORM_ROTATION,
         {IDC_TRANSFORM_POINT_X, IDC_TRANSFORM_POINT_Y, IDC_TRANSFORM_ANGLE, IDC_TRANSFORM_COPIES},
         "Center of Rotation:"},
        {0, IDC_TRANSFORM_SYMMETRY, {IDC_TRANSFORM_POINT_X, IDC_TRANSFORM_POINT_Y, IDC_TRANSFORM_LINE_ANGLE},
         "Point of Symmetry Line"},
        {1, IDC_TRANSFORM_DISPLACEMENT, {IDC_TRANSFORM_VECTOR_X, IDC_TRANSFORM_VECTOR_Y}, "Displacement vector {gd}:"},
        {1, IDC_TRANSFORM_ROTATION, {IDC_TRANSFORM_POINT_X, IDC_TRANSFORM_POINT_Y, IDC_TRANSFORM_ANGLE},
         "Center of Rotation:"},
        {1, IDC_TRANSFORM_SCALING, {IDC_TRANSFORM_POINT_X, IDC_TRANSFORM_POINT_Y, IDC_TRANSFORM_FACTOR},
         "Reference Point:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " radio " << c.radio);
        CTransformParams params(c.mode, 0, 0, false);
        auto dlg = Open(params);
        EXPECT_EQ(dlg->windowTitle().toStdString(), c.mode == 1 ? "Move Selection" : "Duplicate Selection");
        // Symmetry exists only for Duplicate and scaling only for Move, so the button of the other
        // mode must be hidden.
        const int missing = c.mode == 1 ? IDC_TRANSFORM_SYMMETRY : IDC_TRANSFORM_SCALING;
        EXPECT_FALSE(dlg->GetDlgItem(missing)->isVisible());
        ClickItem(*dlg, c.radio);
        EXPECT_EQ(ShownEdits(*dlg), c.shown);
        EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_KIND_CAPTION), c.caption);
        // The captions and units go with their edits.
        EXPECT_EQ(dlg->GetDlgItem(IDC_TRANSFORM_VECTOR_X_NAME)->isVisible(), c.shown.count(IDC_TRANSFORM_VECTOR_X) == 1);
        // One caption and one unit are checked as samples, each against whether its own edit is
        // expected.
        EXPECT_EQ(dlg->GetDlgItem(IDC_TRANSFORM_POINT_Y_UNIT)->isVisible(), c.shown.count(IDC_TRANSFORM_POINT_Y) == 1);
        if (c.mode == 0 && c.radio == IDC_TRANSFORM_ROTATION)
            if (const QString path = GrabPath("model-duplicate.png"); !path.isEmpty())
                dlg->grab().save(path);
        // Nothing was typed, so this also checks that the default values of each kind are
        // accepted.
        ClickItem(*dlg, fw::IdOk);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(params.Kind(), c.radio == IDC_TRANSFORM_DISPLACEMENT ? TK_DISPLACEMENT
                                 : c.radio == IDC_TRANSFORM_ROTATION   ? TK_ROTATION
                                 : c.radio == IDC_TRANSFORM_SCALING    ? TK_SCALING
                                                                       : TK_SYMMETRY);
    }
}

TEST_F(TransformDialogTest, PolarEntryShowsLengthAndAngleAndStoresCartesianValues)
{
    CTransformSettings& last = CTransformParams::LastUsed();
    // The shared settings must be in place before params is built, since the dialog is to start
    // from them. In polar form the vector (0, 2) has length 2 and angle 90.
    last.vector = CPointF(0, 2);
    last.point = CPointF(0, 0);
    CTransformParams params(1, 1, 1, true);  // mm, axisymmetric, polar
    auto dlg = Open(params);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_VECTOR_X), "2");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_VECTOR_Y), "90");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_VECTOR_X_NAME), "{gd}{-&r} =");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_POINT_Y_NAME), "{gj}{-c} =");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_VECTOR_X_UNIT), "(mm)");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_VECTOR_Y_UNIT), "(deg)");
    if (const QString path = GrabPath("model-move-polar.png"); !path.isEmpty())
        dlg->grab().save(path);
    // A disabled field shows nothing; the point at the origin stays (0, 0).
    ClickItem(*dlg, IDC_TRANSFORM_ROTATION);
    // The origin has no direction of its own, so the angle shown for it has to be a plain 0.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_POINT_X), "0");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRANSFORM_POINT_Y), "0");
    // The vector edits can be used only under Displacement, so the kind is switched back before
    // typing.
    ClickItem(*dlg, IDC_TRANSFORM_DISPLACEMENT);
    TypeInto(*dlg, IDC_TRANSFORM_VECTOR_X, "3");
    TypeInto(*dlg, IDC_TRANSFORM_VECTOR_Y, "180");
    ClickItem(*dlg, fw::IdOk);
    EXPECT_FALSE(dlg->isVisible());
    // Length 3 at 180 degrees gives x = 3 * cos 180 = -3 and y = 3 * sin 180 = 0. The comparisons
    // are exact, while the sine of pi in double precision is about 1.2e-16, so the conversion must
    // give a true zero.
    EXPECT_EQ(params.vector.x, -3.0f);
    EXPECT_EQ(params.vector.y, 0.0f);
    EXPECT_EQ(params.moveKind, TK_DISPLACEMENT);
}

TEST_F(TransformDialogTest, RefusedFieldsKeepTheDialogOpen)
{
    struct Case {
        int mode;
        int radio;
        int field;
        const char* text;
        const char* message;
    };
    // The limits lie at zero: a factor of 0 is refused like a negative one, and the copies must be
    // a whole number of at least 1. Text after the digits and nan do not count as numbers.
    const Case cases[] = {
        {1, IDC_TRANSFORM_SCALING, IDC_TRANSFORM_FACTOR, "0", "Scaling factor must be positive"},
        {1, IDC_TRANSFORM_SCALING, IDC_TRANSFORM_FACTOR, "-2", "Scaling factor must be positive"},
        {0, IDC_TRANSFORM_DISPLACEMENT, IDC_TRANSFORM_COPIES, "0", "Invalid value of parameter"},
        {0, IDC_TRANSFORM_DISPLACEMENT, IDC_TRANSFORM_COPIES, "2.5", "Invalid value of parameter"},
        {1, IDC_TRANSFORM_DISPLACEMENT, IDC_TRANSFORM_VECTOR_X, "1 mm", "Please enter a number"},
        {1, IDC_TRANSFORM_ROTATION, IDC_TRANSFORM_ANGLE, "nan", "Please enter a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the messages of the previous case, so the last text read below belongs to this
        // one.
        ui->Clear();
        CTransformParams params(c.mode, 0, 0, false);
        auto dlg = Open(params);
        ClickItem(*dlg, c.radio);
        TypeInto(*dlg, c.field, c.text);
        ClickItem(*dlg, fw::IdOk);
        EXPECT_TRUE(dlg->isVisible());
        ASSERT_FALSE(ui->Texts().empty());
        EXPECT_EQ(ui->Texts().back(), c.message);
        // The focus must return to the refused field, so the user can correct it at once.
        EXPECT_EQ(dlg->FocusedId(), c.field);
        // A good value lets it close.
        TypeInto(*dlg, c.field, "3");
        // The 3 typed above is valid as a factor, a number of copies, a length and an angle, so
        // one value serves each case.
        ClickItem(*dlg, fw::IdOk);
        EXPECT_FALSE(dlg->isVisible());
    }
}

// Runs `act` on the transformation dialog once it is up (the modal loop starts
// after Edit was called); gives up after a bounded number of looks.
class ModalAnswer : public QObject {
public:
    // Edit does not return until the dialog closes, so this object has to exist before the call.
    // Its timer then fires inside the modal loop and works the dialog from there.
    explicit ModalAnswer(std::function<void(CTransformDlg&)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // At 5 ms a look, 4000 looks are about 20 seconds. After that the timer stops and act
            // is never run.
            if (++m_looks > 4000) {
                m_timer.stop();
                return;
            }
            // The result is null while no modal window is up or when it is another kind of window.
            // Both just mean looking again at the next tick.
            auto* dlg = dynamic_cast<CTransformDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            // The timer stops before act runs, because act processes events itself and a further
            // tick would start it a second time on the same dialog.
            m_timer.stop();
            m_act(*dlg);
        });
        m_timer.start();
    }

private:
    std::function<void(CTransformDlg&)> m_act;
    QTimer m_timer;
    int m_looks = 0;
};

TEST_F(TransformDialogTest, TheNextDialogOffersTheLastAcceptedSettingsAndCancelKeepsThem)
{
    // Makes Edit open the real dialog; TearDown takes it out again.
    InstallTransformDialog();
    {
        ModalAnswer answer([](CTransformDlg& dlg) {
            dialogtest::Click(dlg.GetDlgItem(IDC_TRANSFORM_ROTATION));
            Pump();
            dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_TRANSFORM_ANGLE));
            dialogtest::Retype("90");
            dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_TRANSFORM_POINT_X));
            dialogtest::Retype("1");
            // OK ends the modal loop, and Edit then returns 1 to the test.
            dialogtest::Click(dlg.GetDlgItem(fw::IdOk));
        });
        CTransformParams params(1, 0, 0, false);
        EXPECT_EQ(params.Edit(), 1);
        EXPECT_EQ(params.moveKind, TK_ROTATION);
        EXPECT_EQ(params.angle, 90.0);
        // The cosine of half pi in double precision is about 6e-17, so these exact comparisons
        // require right angles to give true 0 and 1.
        EXPECT_EQ(params.sine, 1.0);
        EXPECT_EQ(params.cosine, 0.0);
        // A Move rotation is also the next Duplicate's kind.
        EXPECT_EQ(CTransformParams::LastUsed().duplicateKind, TK_ROTATION);
    }
    {
        // A new params object is built for this dialog, so the values it shows can come only from
        // the shared settings.
        ModalAnswer answer([](CTransformDlg& dlg) {
            EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_TRANSFORM_ROTATION), 1);
            EXPECT_EQ(dlg.GetDlgItemText(IDC_TRANSFORM_ANGLE), "90");
            EXPECT_EQ(dlg.GetDlgItemText(IDC_TRANSFORM_POINT_X), "1");
            dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_TRANSFORM_ANGLE));
            dialogtest::Retype("45");
            dialogtest::Click(dlg.GetDlgItem(fw::IdCancel));
        });
        CTransformParams params(1, 0, 0, false);
        // Edit returns 0 for Cancel. The 45 typed above is dropped and the shared angle stays 90.
        EXPECT_EQ(params.Edit(), 0);
        EXPECT_EQ(CTransformParams::LastUsed().angle, 90.0) << "Cancel keeps the previous settings";
    }
}

}  // namespace
