// The report list that draws its own rows: shortened cell texts, and the
// highlight of a selected row (across the window with the focus, not at all
// without it).
#include "foundation/ui/ListViewEx.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

void Pump()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// Every character 10 pixels wide: the dots are 30.
int FixedExtent(QStringView text) { return static_cast<int>(text.size()) * 10; }

}  // namespace

TEST(ListViewEx, MakeShortStringCutsAtTheEndAndAddsDots)
{
    struct Case {
        const char* text;
        int width;
        int offset;
        const char* expected;
    };
    const Case cases[] = {
        {"", 0, 4, ""},                   // empty stays empty
        {"abcd", 44, 4, "abcd"},          // fits exactly with the offset
        {"abcde", 44, 4, "a..."},         // 10 + 4 + 30 = 44
        {"abcdef", 64, 4, "abcdef"},      // 60 + 4 fits
        {"abcdefg", 64, 4, "abc..."},     // 30 + 4 + 30 = 64
        {"abcdefg", 63, 4, "ab..."},
        {"abcdef", 42, 12, "a..."},       // one character is kept while the dots and offset fit
        {"abcdef", 41, 12, ""},           // 30 + 12 > 41: nothing
        {"abcdef", 33, 4, ""},            // not even the dots and the offset fit
        {"ab", 10, 12, ""},
    };
    for (const Case& c : cases) {
        const QString got = CListViewEx::MakeShortString(FixedExtent, QString::fromUtf8(c.text), c.width, c.offset);
        EXPECT_EQ(got.toStdString(), c.expected) << c.text << " in " << c.width << " with offset " << c.offset;
    }
}

TEST(ListViewEx, ASelectedRowIsHighlightedToTheRightEdgeOnlyWithTheFocus)
{
    QWidget window;
    window.resize(420, 200);
    auto* list = new CListViewEx(&window);
    list->setGeometry(0, 0, 420, 200);
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("row %1 with a long first cell").arg(r)));
        auto* value = new QStandardItem(QStringLiteral("%1.5").arg(r));
        value->setTextAlignment(Qt::AlignRight);
        model.setItem(r, 1, value);
    }
    list->setModel(&model);
    list->header()->resizeSection(0, 80);
    list->header()->resizeSection(1, 60);
    window.show();
    window.activateWindow();
    list->setFocus();
    list->setCurrentIndex(model.index(1, 0));
    Pump();
    ASSERT_TRUE(list->hasFocus());

    const int y = list->visualRect(model.index(1, 0)).center().y();
    const int right = list->viewport()->width() - 3;
    const QColor highlight = list->palette().color(QPalette::Highlight);
    const QColor base = list->palette().color(QPalette::Base);
    auto pixel = [&](int x) { return list->viewport()->grab().toImage().pixelColor(x, y); };

    EXPECT_EQ(pixel(right), highlight) << "with the focus, up to the right edge";
    EXPECT_EQ(pixel(100), highlight) << "the second column too";

    list->SetFullWidthHighlight(false);
    Pump();
    EXPECT_EQ(pixel(right), base) << "without the full-width highlight, only the columns";
    EXPECT_EQ(pixel(100), highlight);
    list->SetFullWidthHighlight(true);

    list->clearFocus();
    window.setFocus();
    Pump();
    ASSERT_FALSE(list->hasFocus());
    EXPECT_EQ(pixel(right), base) << "no highlight without the focus";
    EXPECT_EQ(pixel(100), base);

    list->setFocus();
    Pump();
    EXPECT_EQ(pixel(right), highlight) << "the focus back: highlighted again";
    list->clearFocus();
    window.setFocus();
    Pump();

    list->SetAlwaysShowSelection(true);
    Pump();
    EXPECT_EQ(pixel(right), highlight) << "a list that always shows its selection";

    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR"))
        window.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/list-view.png"));
}

TEST(ListViewEx, StateImagesNarrowTheFirstColumnsText)
{
    CListViewEx list;
    EXPECT_EQ(list.StateImageWidth(), 0);
    QPixmap twelve(12, 12);
    twelve.fill(Qt::red);
    list.SetStateImageList({QIcon(twelve)}, 12);
    EXPECT_EQ(list.StateImageWidth(), 12);
    list.SetStateImageList({}, 12);
    EXPECT_EQ(list.StateImageWidth(), 0) << "a list without images takes no room";
}
