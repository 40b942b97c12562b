// CListViewEx: a flat report list (rows of columns, no tree) that draws its
// own rows, so that a selected row is highlighted across all its columns
// and, with the full-width highlight, up to the right edge of the window;
// cell texts too long for their column end in "..."; the icons of cut rows
// and of highlighted rows are blended with the row's colour; the focus
// rectangle frames the whole row.  The postprocessor's table of values
// derives from it.
//
// The list shows any item model: column texts (DisplayRole), the first
// column's icon (DecorationRole), cell alignment (TextAlignmentRole) and, on
// the first column, the roles below.
//
//   auto* list = new CListViewEx(parent);
//   list->setModel(model);
//
// Interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringView>
#include <QTreeView>

class CListViewEx : public QTreeView {
    Q_OBJECT

public:
    // First-column roles: the row is marked cut (bool), its state image
    // (1..15: image k - 1 of the state list; 0 none), it is a drop target (bool).
    static constexpr int kCutRole = Qt::UserRole + 0x300;
    static constexpr int kStateImageRole = Qt::UserRole + 0x301;
    static constexpr int kDropTargetRole = Qt::UserRole + 0x302;

    explicit CListViewEx(QWidget* parent = nullptr);
    ~CListViewEx() override;

    // The highlight and background of a row reach the right edge of the window.
    void SetFullWidthHighlight(bool on);
    bool FullWidthHighlight() const { return m_bFullWidthHighlight; }
    // Selected rows stay highlighted while the list does not have the focus.
    void SetAlwaysShowSelection(bool on);
    bool AlwaysShowSelection() const { return m_bAlwaysShowSelection; }
    // The state images; their width narrows the first column's text.
    void SetStateImageList(std::vector<QIcon> images, int width);
    int StateImageWidth() const { return m_cxStateImageOffset; }
    void SetTextColor(const QColor& colour) { m_clrText = colour; }
    void SetTextBkColor(const QColor& colour) { m_clrTextBk = colour; }
    void SetBkColor(const QColor& colour);

    // The text as it fits `width` pixels with `offset` pixels of margin:
    // unchanged when it fits, else cut at the end and ended with "..."; empty
    // when not even the dots fit.  `extent` measures a text in pixels.
    static QString MakeShortString(const std::function<int(QStringView)>& extent, const QString& text, int width,
                                   int offset);
    static QString MakeShortString(const QFontMetrics& metrics, const QString& text, int width, int offset);

    // Marks the focused row and, unless the selection is always shown, every
    // selected row for drawing (when control is back in the event loop).
    void RepaintSelectedItems();

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Draws one row into `rowRect` (viewport pixels, the row's full height).
    virtual void DrawItem(QPainter& painter, const QRect& rowRect, const QModelIndex& index) const;

    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_bOwnerDrawn = true;
    bool m_bFullWidthHighlight = true;
    bool m_bAlwaysShowSelection = false;
    int m_cxClient = 0;
    int m_cxStateImageOffset = 0;
    std::vector<QIcon> m_stateImages;
    QColor m_clrText;
    QColor m_clrTextBk;
    QColor m_clrBkgnd;
};
