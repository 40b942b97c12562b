// TableView: the table window of values along the contour of a field
// picture window.  One row per contour point, one column per coordinate or
// quantity; the cells are evaluated when they are painted or copied
// (CTableData holds the rows, the settings and the texts).  The rows are
// generated again whenever its field window's contour changes, the
// coordinates or the length unit change; a table whose field window has no
// contour (or is gone) closes itself.
//
// Copy, Cut and drag-out offer the selected rows as plain text (cells
// separated by tabs) and as the "Csv" format (by ";"), also as text/csv;
// Save As writes every row to a text file atomically.  The header draws
// the titles as markup and has its own menu (Copy Header, Hide, Fit Width).
//
// CTableFrame: the table's MDI child frame, titled "Table <file>" with the
// window number when the document has several tables.
//
// Interface thread only.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>

#include <memory>
#include <vector>

#include "foundation/ui/ListViewEx.h"
#include "platform/core/View.h"
#include "postproc/core/TableData.h"
#include "shell/ui/ChildFrame.h"

class FieldView;
class QMimeData;
class ShowDoc;
class TableView;

// The list's model: rows and columns of the table's data, texts on demand.
class CTableItemModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CTableItemModel(TableView& view);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Every row and column again (after the rows or the titles changed).
    void Reset();
    // Around a change of the rows that the list must read again.
    void BeginReset();
    void EndReset();

private:
    TableView& m_view;
};

// The header: titles drawn as markup, fitted into their columns.
class CTableHeaderCtrl : public QHeaderView {
    Q_OBJECT

public:
    explicit CTableHeaderCtrl(TableView& view);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TableView& m_view;
};

class TableView : public CListViewEx, public fw::View {
    Q_OBJECT

public:
    explicit TableView(ShowDoc* doc, QWidget* parent = nullptr);
    ~TableView() override;

    ShowDoc* GetDocument() const;
    CTableData& Data() { return *m_pData; }
    const CTableData& Data() const { return *m_pData; }
    CTableItemModel& Model() { return *m_pModel; }
    CTableHeaderCtrl& Header() { return *m_pHeader; }
    // The field window whose contour is tabulated (null once it is gone).
    FieldView* GetFieldView() const;
    void SetFieldView(FieldView* view);
    // Window/New Window: the other table's field window, columns, options, step and rows number.
    void CopySettingsFrom(const TableView& other);

    // The image of a row kind (0..4).
    static QIcon RowImage(int kind);
    // The harmonic family's value kind from the field window's colour map.
    void TakeValueKind();

    // --- fw::View ---
    void OnInitialUpdate() override;
    // Regenerates on no sender, a change of its field window's contour
    // (hint 1 from that window), the coordinates (2) and the length unit
    // (3); closes the table without a contour.  A new phase (4) keeps the
    // rows and shows their values again.
    void OnUpdate(fw::View* sender, long hint, const void* object) override;
    void OnActivateView(bool activate) override;

    // --- commands ---
    void OnEditCopy();
    void OnEditCut();
    void OnEditClear();
    void OnSelectAll();
    void OnInsertRow();
    void OnTableRows();
    void OnTableColumns();
    // Save As: the chosen file written atomically; false when cancelled or failed.
    bool OnSaveTable();
    void OnCopyHeader();
    void OnHideColumn();
    void OnFitWidth(int id);
    void ShowHeaderMenu(int column, const QPoint& globalPos);
    bool SendCommand(int id);

    // Rows, titles and widths again from the contour (the refresh).
    void Refill();
    // The widths of every column from the mask and the width option.
    void SetColumnWidths();
    // The width that shows every value of a column (the first rows of a long table).
    int ContentWidth(int column);
    // The selected rows in list order.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool only);
    // The data of Copy, Cut and drag-out: the selected rows as text and "Csv".
    std::unique_ptr<QMimeData> BuildClipboardData();
    // Applies the Table Columns dialog's choice.
    void ApplyColumns(std::uint32_t mask, int options);
    // Applies the Table Rows dialog's choice and generates the rows again.
    void ApplyRows(int options, int rows, double step);
    // Looks for the point at distance d: the existing row or a new one is
    // selected; 35415 when no field was calculated there.
    void InsertRowAt(double d);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void CloseLater();
    void RegisterCommands();

    std::unique_ptr<CTableData> m_pData;
    CTableItemModel* m_pModel = nullptr;
    CTableHeaderCtrl* m_pHeader = nullptr;
    QPointer<FieldView> m_pFieldView;
    bool m_bClosing = false;
};

class CTableFrame : public CChildFrame {
    Q_OBJECT

public:
    CTableFrame(fw::QtMainWindow* main, int menuId);
    // "Table" + " " + the results' file title, ":n" with the window number.
    void OnUpdateFrameTitle() override;
    void OnWindowNew();
};

// Registers the "TableView" view kind and the "CTableFrame" frame kind.
void RegisterTableWindowKinds();
