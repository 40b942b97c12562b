// The report list that draws its own rows: shortened cell texts, and the
// highlight of a selected row (across the window with the focus, not at all
// without it).
#include "foundation/ui/ListViewEx.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QStandardItemModel>

#include <algorithm>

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

// The focus comes and goes in the middle of other work (the workspace moves
// it while it takes a closing window down): the list draws the rows it
// marks once control is back in the event loop, never inside the change.
TEST(ListViewEx, AFocusChangeDrawsItsRowsLater)
{
    QWidget window;
    window.resize(300, 150);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 120, 300, 30);
    auto* list = new CListViewEx(&window);
    list->setGeometry(0, 0, 300, 120);
    QStandardItemModel model(2, 1);
    for (int r = 0; r < 2; ++r)
        model.setItem(r, 0, new QStandardItem(QStringLiteral("row %1").arg(r)));
    list->setModel(&model);
    list->setCurrentIndex(model.index(0, 0));
    window.show();
    window.activateWindow();
    other->setFocus();
    Pump();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    list->viewport()->installEventFilter(&counter);
    const int y = list->visualRect(model.index(0, 0)).center().y();
    const QColor highlight = list->palette().color(QPalette::Highlight);

    for (QWidget* focus : {static_cast<QWidget*>(list), other}) {
        counter.paints = 0;
        focus->setFocus();
        ASSERT_EQ(list->hasFocus(), focus == list);
        EXPECT_EQ(counter.paints, 0) << "drawn inside the focus change";
        Pump();
        EXPECT_GT(counter.paints, 0) << "the rows are drawn afterwards";
        EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(150, y) == highlight, focus == list);
    }
}

TEST(ListViewEx, StateImagesNarrowTheFirstColumnsText)
{
    // A first column just wide enough for the text beside a 40-pixel state
    // image: the image is painted at the row's left, and the text, narrowed
    // by the images' width once more, is cut short with dots; without
    // images the whole text shows.
    QWidget window;
    window.resize(420, 120);
    auto* list = new CListViewEx(&window);
    list->setGeometry(0, 0, 420, 120);
    QStandardItemModel model(1, 2);
    const QString text = QStringLiteral("WWWWWWWWWW");
    auto* first = new QStandardItem(text);
    first->setData(1, CListViewEx::kStateImageRole);
    model.setItem(0, 0, first);
    model.setItem(0, 1, new QStandardItem(QStringLiteral("1")));
    list->setModel(&model);
    window.show();
    Pump();
    const int textWidth = list->fontMetrics().horizontalAdvance(text);
    constexpr int kImage = 40;
    list->header()->resizeSection(0, kImage + textWidth + 10);
    list->header()->resizeSection(1, 60);
    QPixmap red(12, 12);
    red.fill(Qt::red);

    // Ink of the first column's row: red pixels, and the rightmost dark one.
    struct Ink {
        int red = 0;
        int redBeyondImage = 0;
        int lastDark = -1;
    };
    auto ink = [&] {
        Pump();
        const QImage row = list->viewport()->grab().toImage();
        const QRect r = list->visualRect(model.index(0, 0));
        Ink found;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = 0; x < list->header()->sectionSize(0); ++x) {
                const QColor c = row.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    ++(x < kImage ? found.red : found.redBeyondImage);
                else if (qGray(c.rgb()) < 110)
                    found.lastDark = std::max(found.lastDark, x);
            }
        return found;
    };

    list->SetStateImageList({QIcon(red)}, kImage);
    EXPECT_EQ(list->StateImageWidth(), kImage);
    const Ink narrowed = ink();
    EXPECT_GT(narrowed.red, 0) << "the state image";
    EXPECT_EQ(narrowed.redBeyondImage, 0);
    ASSERT_GE(narrowed.lastDark, kImage) << "some text";
    EXPECT_LE(narrowed.lastDark, kImage + textWidth - 20) << "the text is cut short";

    list->SetStateImageList({}, kImage);
    EXPECT_EQ(list->StateImageWidth(), 0) << "a list without images takes no room";
    const Ink whole = ink();
    EXPECT_EQ(whole.red, 0);
    EXPECT_GE(whole.lastDark, textWidth - 4) << "the whole text from the column's left";
}
