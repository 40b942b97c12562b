// Qt's own file dialog (what fw::QtUi shows) driven as the user drives it:
// once the dialog is up, the type is chosen with the keys of the type box,
// the name is typed over the proposed one and Return is pressed.  A question
// the dialog asks then (about replacing a file) is recorded and answered.
// When the dialog is still up after that, the user gives up (Cancel).
//
//   FileDialogDriver user(FileDialogAct().Type(2).Name("acwire"));
//   ... the code that shows the dialog ...
//   EXPECT_TRUE(user.Shown());
//
// Interface thread only; the driver must outlive the dialog.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <utility>

struct FileDialogAct {
    int type = 0;        // 1-based type to choose; 0 keeps the selected one
    QString name;        // typed over the proposed name; empty keeps it
    QMessageBox::StandardButton answer = QMessageBox::Yes;  // to a question

    FileDialogAct& Type(int t) { type = t; return *this; }
    FileDialogAct& Name(const QString& n) { name = n; return *this; }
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
        if (m_act.type > 0) {
            QTest::keyClick(types, Qt::Key_Home);
            for (int i = 1; i < m_act.type; ++i)
                QTest::keyClick(types, Qt::Key_Down);
        }
        if (!m_act.name.isEmpty()) {
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, m_act.name);
        }
        // Return runs the dialog's accept, which may ask a question over it.
        m_boxTimer.start();
        QTest::keyClick(name, Qt::Key_Return);
        m_boxTimer.stop();
        if (dialog.isVisible()) {
            gaveUp = true;
            dialog.reject();
        }
    }

    FileDialogAct m_act;
    QTimer m_dialogTimer;
    QTimer m_boxTimer;
    int m_looks = 0;
    bool m_shown = false;
};
