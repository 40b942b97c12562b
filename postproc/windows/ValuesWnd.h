// CValuesWnd: the local values of a field picture, docked in the left bar
// of its frame: the point's Cartesian and polar coordinates and the
// family's quantities there as a tree of groups (LocalValues.h).  The point
// comes from a click in the picture while it picks points (Local Values,
// FieldViewValues.cpp) or is typed into a coordinate item (Edit Point, or
// Enter on the item).  The window also drives the picture: from the
// selected item it switches the colour map, vectors, equilines or field
// lines, tensors and the deformed shape through FieldView::SetPicture; it
// opens the Field View dialog and the legend, and copies the shown values
// as text.
//
// Item texts are markup; the tree shows them drawn as markup (the colour
// map's quantity in blue) and answers their plain text (StripMarkup) as the
// item's text.  A tooltip shows an item whose text does not fit.
//
// The tree is built once, at the first OnInitialUpdate; the window keeps the
// last point in metres, so a change of the length unit refreshes the same
// physical point.
#pragma once

#include <QCursor>
#include <QString>
#include <QPointer>

#include <string>
#include <vector>

#include "foundation/ui/TreeViewEx.h"
#include "postproc/core/LocalValues.h"

class CResultsFamily;
class FieldView;
class ShowDoc;

// A markup text as rich text for a tooltip: scripts as <sub> and <sup>,
// Greek groups as their letters.
QString MarkupHtml(const std::string& text);

// The cursor of the picture while it picks points.
QCursor ValuesPickCursor();
// The item images: index i is image i of the tree's images (0 and 20 unused).
std::vector<QIcon> ValuesImages();

class CValuesWnd;

// The item object every item of the tree is bound to.
class CValuesItemObject : public CTreeItem {
public:
    explicit CValuesItemObject(CValuesWnd& wnd, int contextMenu) : CTreeItem(contextMenu), m_wnd(wnd) {}
    int BeginLabelEdit(CTreeItemRecord& record) override;
    void EndLabelEdit(CTreeItemRecord& record) override;
    void OnUpdateCommand(fw::CommandUi& ui) override;
    void OnCommand(int id) override;
    int DefaultAction() override;

private:
    CValuesWnd& m_wnd;
};

class CValuesWnd : public CTreeViewEx {
    Q_OBJECT

public:
    explicit CValuesWnd(FieldView* view);
    ~CValuesWnd() override;

    FieldView* View() const { return m_pView.data(); }
    // The picture goes first: the window forgets it.
    void DetachView() { m_pView = nullptr; }

    // Builds the tree the first time; later calls change nothing.
    void OnInitialUpdate() override;

    // Shows the values at (x, y), model units; a miss keeps the values and
    // shows "No field calculated here. Try again" in the collapsed root.
    void FillValues(double x, double y);
    // The last point again, in the document's current unit, while the root is expanded.
    void RefreshValues();

    // --- commands ---
    // Edit Point (35563): the coordinate editor of the Cartesian pair (the
    // polar pair when the document shows polar coordinates).
    void OnEditPoint();
    // Copy to Clipboard (57634): CopyText as plain text.
    void OnCopy();
    bool CanCopy() const;
    // The plain text of every value item visible from the root (expanded
    // items only), one per line, CR LF between lines.
    std::string CopyText() const;
    // The layer toggles of the selected item (35560-35566).
    void OnPlotToggle(int id);
    void OnUpdatePlotToggle(fw::CommandUi& ui);
    // Enter on an item, or a double click on an item without children.
    int ActivateItem(QTreeWidgetItem* item, bool doubleClick);

    // A typed coordinate pair for a coordinate item: true when it was read
    // (the point is shown); false after the refusal message, when the
    // editor is opened again with the text.
    bool AcceptTypedPoint(QTreeWidgetItem* item, const std::string& text);
    // Opens the editor of a coordinate item with the pair it shows.
    bool EditCoordinate(QTreeWidgetItem* item);

    // --- what the tree holds ---
    QTreeWidgetItem* RootItem() const { return m_table.empty() ? nullptr : m_table[0].item; }
    // The first item of a key, null when there is none.
    QTreeWidgetItem* ItemOfKey(int key) const;
    int KeyOf(const QTreeWidgetItem* item) const;
    // The stored (markup) text; "!Item not found" for an item of no entry.
    std::string StoredText(const QTreeWidgetItem* item) const;
    int ItemCount() const { return static_cast<int>(m_table.size()); }
    const std::vector<CValuesItem>& Items() const { return m_items; }
    // The last point in metres.
    double LastX() const { return m_lastX; }
    double LastY() const { return m_lastY; }
    // Whether an item is drawn in blue: a quantity the colour map shows.
    bool IsBlue(const QTreeWidgetItem* item) const;
    // Qt's item height for the markup: scripts fit.
    int ItemHeight() const { return m_nItemHeight; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The coordinate editor: Up and Down end the edit as Enter does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CValuesItemObject;
    struct Entry {
        QTreeWidgetItem* item = nullptr;
        std::string text;
    };
    ShowDoc* Document() const;
    // The document's family (scalar without a view or document).
    const CResultsFamily& Family() const;
    int IndexOf(const QTreeWidgetItem* item) const;
    void SetTexts(const std::vector<std::string>& texts);
    void OnExpansion(QTreeWidgetItem* item, bool expanded);
    void OnExpanding(QTreeWidgetItem* item);
    // The text rectangle of an item row (viewport pixels).
    QRect TextRect(const QModelIndex& index) const;

    QPointer<FieldView> m_pView;
    CValuesItemObject m_object;
    std::vector<CValuesItem> m_items;
    std::vector<Entry> m_table;
    double m_lastX = 0.0, m_lastY = 0.0;  // metres
    QTreeWidgetItem* m_firstVisible = nullptr;  // remembered by a miss
    bool m_bBuilt = false;
    bool m_bDoubleClick = false;
    int m_nItemHeight = 18;
};
