// Qt's own file dialog (what fw::QtUi shows) driven as the user drives it:
// once the dialog is up and lists its folder, the type is chosen with the
// keys of the type box, the name is typed over the proposed one, another
// type may be chosen after it, and Return is pressed.  Whether the dialog
// offers its Open (or Save) button is recorded at each step.  A question the
// dialog asks then (about replacing a file) is recorded and answered.  When
// the dialog is still up after that, the user gives up (Cancel).
//
//   FileDialogDriver user(FileDialogAct().Type(2).Name("acwire"));
//   ... the code that shows the dialog ...
//   EXPECT_TRUE(user.Shown());
//
// Interface thread only; the driver must outlive the dialog.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <optional>
#include <utility>

struct FileDialogAct {
    int type = 0;        // 1-based type to choose; 0 keeps the selected one
    QString name;        // typed over the proposed name; empty keeps it
    int typeAfterName = 0;  // 1-based type to choose once the name is typed; 0: none
    QMessageBox::StandardButton answer = QMessageBox::Yes;  // to a question

    FileDialogAct& Type(int t) { type = t; return *this; }
    FileDialogAct& Name(const QString& n) { name = n; return *this; }
    FileDialogAct& ThenType(int t) { typeAfterName = t; return *this; }
    FileDialogAct& Answer(QMessageBox::StandardButton a) { answer = a; return *this; }
};

class FileDialogDriver : public QObject {
public:
    explicit FileDialogDriver(FileDialogAct act) : m_act(std::move(act))
    {
        // Each timer gives up after a bounded number of looks.
        m_dialogTimer.setInterval(5);
        QObject::connect(&m_dialogTimer, &QTimer::timeout, this, [this] {
            if (++m_looks > 4000) {
                m_dialogTimer.stop();
                return;
            }
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                m_dialogTimer.stop();
                Drive(*dialog);
            }
        });
        m_boxTimer.setInterval(5);
        QObject::connect(&m_boxTimer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            questions << box->text();
            if (QAbstractButton* button = box->button(m_act.answer))
                button->click();
            else
                box->reject();
        });
        m_dialogTimer.start();
    }

    bool Shown() const { return m_shown; }
    QString proposed;      // the name in the dialog when it came up
    QString typeAtStart;   // the type selected when it came up
    QStringList questions; // the questions asked over the dialog
    bool gaveUp = false;   // still up after the answer: cancelled
    // Whether the Open (Save) button was enabled when the dialog came up and
    // had listed its folder, after the name was typed, after a type was chosen.
    std::optional<bool> acceptAtStart;
    std::optional<bool> acceptAfterName;
    std::optional<bool> acceptAfterType;

private:
    void Drive(QFileDialog& dialog)
    {
        m_shown = true;
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!name || !types) {
            dialog.reject();
            return;
        }
        proposed = name->text();
        typeAtStart = dialog.selectedNameFilter();
        WaitForListing(dialog);
        acceptAtStart = AcceptEnabled(dialog);
        if (m_act.type > 0)
            ChooseType(dialog, *types, m_act.type);
        if (!m_act.name.isEmpty()) {
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, m_act.name);
            acceptAfterName = AcceptEnabled(dialog);
        }
        if (m_act.typeAfterName > 0)
            ChooseType(dialog, *types, m_act.typeAfterName);
        // Return runs the dialog's accept, which may ask a question over it.
        m_boxTimer.start();
        QTest::keyClick(name, Qt::Key_Return);
        m_boxTimer.stop();
        if (dialog.isVisible()) {
            gaveUp = true;
            dialog.reject();
        }
    }

    void ChooseType(QFileDialog& dialog, QComboBox& types, int type)
    {
        QTest::keyClick(&types, Qt::Key_Home);
        for (int i = 1; i < type; ++i)
            QTest::keyClick(&types, Qt::Key_Down);
        WaitForListing(dialog);
        acceptAfterType = AcceptEnabled(dialog);
    }

    static std::optional<bool> AcceptEnabled(QFileDialog& dialog)
    {
        auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        const auto which =
            dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save;
        QPushButton* button = box ? box->button(which) : nullptr;
        return button ? std::optional<bool>(button->isEnabled()) : std::nullopt;
    }

    // The folder is listed on a thread of its own, and listed again for a
    // new type a moment after the type changes: waits (at most 10 s) until
    // the view shows the entries of the folder that the selected type shows,
    // and no others.  A listing that is late still lets the driver go on:
    // what it records then shows the fault.
    static void WaitForListing(QFileDialog& dialog)
    {
        auto* files = dialog.findChild<QFileSystemModel*>();
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        if (!files || !view || !view->model())
            return;
        QStringList wanted =
            dialog.directory().entryList(files->nameFilters(), QDir::AllEntries | QDir::NoDotAndDotDot);
        wanted.sort();
        (void)QTest::qWaitFor(
            [&] {
                QStringList shown;
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row)
                    shown << view->model()->index(row, 0, root).data().toString();
                shown.sort();
                return shown == wanted;
            },
            10000);
    }

    FileDialogAct m_act;
    QTimer m_dialogTimer;
    QTimer m_boxTimer;
    int m_looks = 0;
    bool m_shown = false;
};
