// The Batch Solve dialog.
#include "shell/ui/BatchSolveDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "platform/qt/DialogUnits.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"

CBatchSolveDlg::CBatchSolveDlg(const std::vector<CProblemDoc*>& problems, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BatchSolveDlg"));
    // Caption, "&Solve", "Cancel", "&Problems to Solve:".
    const QStringList texts = QString::fromStdString(fw::LoadString(IDS_BATCH_SOLVE_TITLE)).split(QLatin1Char('\n'));
    // Missing lines of the resource text become empty captions.
    auto text = [&](int i) { return i < texts.size() ? texts[i] : QString(); };
    setWindowTitle(text(0));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ProblemList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(true);
    for (CProblemDoc* problem : problems) {
        // Made without a parent; addItem hands the item to the list, which deletes it.
        auto* item = new QListWidgetItem(QString::fromStdString(problem->GetTitle()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // The pointer travels with its item, so sorting cannot separate a title from its problem,
        // even when two titles are equal. It is stored as void* and must be read back as the same
        // type in accept().
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(problem)));
        m_list->addItem(item);
    }
    m_list->sortItems();

    auto* label = new QLabel(text(3), this);
    // The buddy makes the label's mnemonic key move the focus to the list.
    label->setBuddy(m_list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* solve = buttons->addButton(text(1), QDialogButtonBox::AcceptRole);
    solve->setObjectName(QStringLiteral("SolveButton"));
    solve->setDefault(true);
    buttons->addButton(text(2), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection reaches the override below, which fills m_chosen
    // first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(fw::DialogUnitsToPixels(font(), 0, 0, 186, 144).size());
}

void CBatchSolveDlg::accept()
{
    // Cleared first so that accepting a second time does not list problems twice.
    m_chosen.clear();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        // The check mark decides, not the selection highlight. With A and C checked and B
        // unchecked, the result is A, C; with none checked it is empty and the dialog still
        // accepts.
        if (item->checkState() == Qt::Checked)
            m_chosen.push_back(static_cast<CProblemDoc*>(item->data(Qt::UserRole).value<void*>()));
    }
    QDialog::accept();
}
