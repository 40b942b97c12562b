// Where the keyboard goes when a second problem opens from File Open, given
// as the user gives it through the window system, one event at a time or in
// one batch: the model window of the first problem has the focus (a click
// in its drawing), Ctrl+O, the name typed in the file dialog (its
// completion list shows the file), Return, Down.  The new problem's tree takes the keyboard with its title line as
// the current row, so Down goes to its Geometry line; the main window is the
// active one again.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>
#include <QTemporaryDir>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/ModelDoc.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "platform/core/Document.h"
#include "platform/qt/QtUi.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/DockingBar.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/ProblemTreeView.h"
#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/UserInput.h"

namespace {

const std::string kExamples = VELLUMET_TEST_FILES "/../../examples";

using userinput::UserInput;

// The key that types `c` (letters, digits and the marks of a path).
int KeyOf(QChar c)
{
    if (c >= u'a' && c <= u'z')
        return Qt::Key_A + (c.unicode() - u'a');
    if (c >= u'A' && c <= u'Z')
        return Qt::Key_A + (c.unicode() - u'A');
    if (c >= u'0' && c <= u'9')
        return Qt::Key_0 + (c.unicode() - u'0');
    switch (c.unicode()) {
    case u'.': return Qt::Key_Period;
    case u'/': return Qt::Key_Slash;
    case u'-': return Qt::Key_Minus;
    case u'_': return Qt::Key_Underscore;
    default: return Qt::Key_unknown;
    }
}

class ProblemFocusTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousUi = fw::SetUi(std::make_unique<fw::QtUi>());
        ASSERT_TRUE(dir.isValid());
        // File Open starts in the current folder.
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        for (const char* name : {"acwire.pbm", "acwire.mod", "acwire.dhe", "acplate.pbm", "acplate.mod", "acplate.dhe"})
            std::filesystem::copy_file(kExamples + "/" + name, dir.filePath(name).toStdString());
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo", dir.filePath("acwire.pbm").toStdString()}));
        app->MainFrame()->resize(1000, 800);
        ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    }
    void TearDown() override
    {
        if (app)
            for (fw::Document* doc : app->GetOpenDocuments())
                doc->SetModifiedFlag(0);
        app.reset();
        userinput::PumpUntil([] { return false; }, 200);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fw::SetUi(std::move(m_previousUi));
        QDir::setCurrent(m_previousFolder);
    }

    CProblemTreeView* TreeOf(const std::string& title) const
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            if (auto* problem = dynamic_cast<CProblemDoc*>(doc); problem && problem->GetTitle() == title)
                for (fw::View* view : problem->GetViews())
                    if (auto* tree = dynamic_cast<CProblemTreeView*>(view))
                        return tree;
        return nullptr;
    }

    CModelView* ModelView() const
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            if (auto* model = dynamic_cast<CModelDoc*>(doc); model && !model->GetViews().empty())
                return dynamic_cast<CModelView*>(model->GetViews()[0]);
        return nullptr;
    }

    // The model window of acwire.pbm's geometry, opened from its tree.
    CModelView* OpenTheGeometry()
    {
        CProblemTreeView* first = TreeOf("acwire.pbm");
        if (!first || !first->ExecuteCommand(ID_EDIT_GEOMETRY))
            return nullptr;
        dialogtest::Pump();
        return ModelView();
    }

    // The typed path of acplate.pbm: a dialog of an earlier test in this
    // process may have left another folder as the one the next dialog
    // starts in.
    void TypeThePath(UserInput& input)
    {
        for (const QChar c : dir.filePath(QStringLiteral("acplate.pbm")))
            input.Key(KeyOf(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }

    // acplate.pbm's tree has the keyboard, and Down went from its title line
    // to its Geometry line; the main window is the active one.
    void ExpectTheNewTreeTookDown(const QString& leftInDialog = {})
    {
        CProblemTreeView* second = TreeOf("acplate.pbm");
        ASSERT_NE(second, nullptr) << "the dialog was left with " << leftInDialog.toStdString();
        EXPECT_EQ(QApplication::activeWindow(), app->MainFrame());
        EXPECT_TRUE(second->hasFocus());
        ASSERT_NE(second->currentItem(), nullptr);
        EXPECT_EQ(second->currentItem(), second->FileItem(0)) << second->currentItem()->text(0).toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<CDesktopApp> app;

private:
    std::unique_ptr<fw::Ui> m_previousUi;
    QString m_previousFolder;
};

}  // namespace

TEST_F(ProblemFocusTest, AProblemOpenedFromTheModelWindowTakesTheKeyboardWithItsFirstRowCurrent)
{
    CModelView* model = OpenTheGeometry();
    ASSERT_NE(model, nullptr);

    userinput::WindowManager windowManager(*app->MainFrame());
    // The click and Ctrl+O; the name, Return and Down once the dialog lists
    // its folder (so that its completion list shows the typed name).
    UserInput open(*app->MainFrame());
    open.Click(model, QPoint(model->width() - 20, 20)).Key(Qt::Key_O, Qt::ControlModifier);
    UserInput typed(*app->MainFrame());
    TypeThePath(typed);
    UserInput end(*app->MainFrame());
    end.Key(Qt::Key_Return, Qt::NoModifier, "\r").Key(Qt::Key_Down);
    // Watches for the dialog; a dialog still up long after is given up.
    QString leftInDialog;
    int looks = 0;
    bool typing = false;
    bool ending = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (QWidget* other = QApplication::activeModalWidget(); other && ++looks > 400)
                other->close();
            return;
        }
        auto* files = dialog->findChild<QFileSystemModel*>();
        if (!typing && files && files->rowCount(files->index(QDir::currentPath())) >= 2) {
            typing = true;
            typed.Give();
        }
        if (typing && typed.Given() && !ending) {
            ending = true;
            end.Give();
        }
        if (++looks > 400) {
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                leftInDialog = name->text();
            dialog->reject();
        }
    });
    watch.start(20);
    open.Give();
    userinput::PumpUntil([&] { return ending && end.Given() && TreeOf("acplate.pbm") != nullptr; }, 10000);
    watch.stop();
    userinput::PumpUntil([] { return false; }, 500);
    ExpectTheNewTreeTookDown(leftInDialog);
}

// The same given while the program is busy: everything, the click to Down,
// comes in one batch, each key to the window that had the keyboard when it
// was typed.
TEST_F(ProblemFocusTest, AProblemOpenedInOneBatchTakesTheKeyboardWithItsFirstRowCurrent)
{
    CModelView* model = OpenTheGeometry();
    ASSERT_NE(model, nullptr);
    userinput::WindowManager windowManager(*app->MainFrame());
    UserInput input(*app->MainFrame());
    input.Click(model, QPoint(model->width() - 20, 20)).Key(Qt::Key_O, Qt::ControlModifier);
    TypeThePath(input);
    input.Key(Qt::Key_Return, Qt::NoModifier, "\r").Key(Qt::Key_Down);
    // A dialog still up long after is given up.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    giveUp.start(8000);
    userinput::GiveInOneBatch(input);
    userinput::PumpUntil([&] { return TreeOf("acplate.pbm") != nullptr && !QApplication::activeModalWidget(); }, 10000);
    userinput::PumpUntil([] { return false; }, 500);
    ExpectTheNewTreeTookDown();
}
