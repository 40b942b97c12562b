// The About box.
#include "shell/ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "resources/StringIds.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDlg"));
    // Caption, name and version, purpose, the pointer to Help, the button.
    const QStringList texts = QString::fromStdString(fw::LoadString(IDS_ABOUT_TITLE)).split(QLatin1Char('\n'));
    // A line index past the end yields an empty string, so a resource text with too few lines
    // gives a blank label instead of an index out of range.
    auto text = [&](int i) { return i < texts.size() ? texts[i] : QString(); };
    setWindowTitle(text(0));

    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/icon-48.png")));
    icon->setAlignment(Qt::AlignTop);
    auto* name = new QLabel(text(1), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* lines = new QVBoxLayout;
    lines->addWidget(name);
    lines->addWidget(new QLabel(text(2), this));
    lines->addSpacing(8);
    lines->addWidget(new QLabel(text(3), this));
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // The stretch factor gives spare width to the text column and leaves the icon at its own size.
    top->addLayout(lines, 1);

    auto* buttons = new QDialogButtonBox(this);
    // AcceptRole is what makes the button raise accepted, which closes the dialog.
    QPushButton* ok = buttons->addButton(text(4), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Must come last: sizeHint is computed from the layouts, so widgets added after it would not
    // be counted.
    setFixedSize(sizeHint());
}
