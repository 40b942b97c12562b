/*
 * Shows field values along a contour as a table window. CTableData holds rows, columns and
 * options; CTableItemModel hands them to Qt, CTableHeaderCtrl paints the titles with their markup,
 * and TableView runs the commands. The contour belongs to a FieldView, so SetFieldView has to come
 * before rows can be generated, and the table closes itself when that window or its contour goes.
 * Changes to the rows are made between the model's BeginReset and EndReset. CTableFrame supplies
 * the title and the New Window command, and RegisterTableWindowKinds makes view and frame known by
 * name.
 */
#include "postproc/windows/TableView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include "foundation/MarkupText.h"
#include "foundation/NumberFormat.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/ClipboardFormats.h"
#include "platform/qt/MenuUpdate.h"
#include "platform/qt/PainterSurface.h"
#include "platform/qt/QtMainWindow.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/TableDialogs.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "resources/ids/StringsPostprocTable.h"
#include "resources/ids/TableIds.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/MainFrame.h"

namespace {

// Side of the square row images in pixels. The shapes in RowImage are drawn in coordinates for
// this size, and the first column's width reserves room for it.
constexpr int kImageSize = 16;
// The header's room around a title (pixels): the fitting margin and the inset of the text.
constexpr int kTitleMargin = 12;
constexpr int kTitleInset = 6;
constexpr int kHeaderExtraHeight = 5;
constexpr char kCsvFormat[] = "Csv";
// The list's text margins: a cell's, and the first column's beside its image.
constexpr int kCellMargin = 12;
constexpr int kFirstCellMargin = 4;
// Widths by values measure at most this many rows (every row of a short table).
constexpr int kMeasuredRows = 5000;

// The text and "Csv" layouts of a table text pair as one MIME object.
std::unique_ptr<QMimeData> TextAndCsv(const std::string& text, const std::string& csv)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QString::fromStdString(text));
    // The same bytes are offered under the platform's own name for the format and under the
    // standard type, so a receiver that knows either one finds them.
    const QByteArray bytes = QByteArray::fromStdString(csv);
    mime->setData(fw::MimeTypeForFormat(kCsvFormat), bytes);
    mime->setData(QStringLiteral("text/csv"), bytes);
    return mime;
}

// Width in pixels of the text as drawn, with its markup carried out. It also serves FitMarkupText
// as the measuring function, so fitting and painting agree.
int MarkupWidth(std::string_view text)
{
    if (text.empty())
        return 0;
    CMarkupText markup;
    markup.Create(text);
    return markup.Width();
}

}  // namespace

// ---------------------------------------------------------------------------
// CTableItemModel

CTableItemModel::CTableItemModel(TableView& view) : QAbstractTableModel(&view), m_view(view) {}

// Zero for a valid parent keeps the table flat; otherwise each row would claim the whole table as
// its children.
int CTableItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_view.Data().RowCount();
}

// Hidden columns count too. SetColumnWidths hides their header sections instead, so a model column
// remains an index into Columns().
int CTableItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_view.Data().Columns().size());
}

QVariant CTableItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    CTableData& data = m_view.Data();
    const int id = data.Columns()[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // The field window may have switched to another kind of value since the last paint, so the
        // kind is fetched before the text is made.
        m_view.TakeValueKind();
        return QString::fromStdString(data.CellText(index.row(), id));
    case Qt::DecorationRole:
        if (index.column() == 0)
            return TableView::RowImage(data.Item(index.row()).kind);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    default:
        return {};
    }
}

// The header asks by role: DisplayRole gives the title stripped of markup for Qt's own use,
// UserRole gives the column id, with which CTableHeaderCtrl fetches the marked-up title. The
// section is checked because it indexes Columns() directly.
QVariant CTableItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const CTableData& data = m_view.Data();
    const int id = data.Columns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromStdString(MarkupPlainText(data.Title(id)));
    if (role == Qt::UserRole)
        return id;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags CTableItemModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

// Makes the views read everything again after a change that is already complete. Where rows come
// or go, BeginReset and EndReset enclose the change instead, so that no view keeps an index to a
// lost row.
void CTableItemModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// Qt keeps beginResetModel protected, so this pair opens it to TableView. Each call needs its
// EndReset, with no return in between.
void CTableItemModel::BeginReset()
{
    beginResetModel();
}

void CTableItemModel::EndReset()
{
    endResetModel();
}

// ---------------------------------------------------------------------------
// CTableHeaderCtrl

CTableHeaderCtrl::CTableHeaderCtrl(TableView& view) : QHeaderView(Qt::Horizontal, &view), m_view(view)
{
    setSectionsClickable(false);
    // Without a minimum of 0 the style's own minimum would widen the narrow sections that
    // SetColumnWidths asks for.
    setMinimumSectionSize(0);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Qt's own height knows nothing of markup, so a sample title with markup on both sides of a letter
// is measured as well. The larger height counts: 17 and 20 give 20 + 5 = 25.
QSize CTableHeaderCtrl::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    CMarkupText probe;
    const fw::Rect r = probe.Create("{-x}X{+2}");
    size.setHeight(std::max(size.height(), r.bottom - r.top) + kHeaderExtraHeight);
    return size;
}

// Replaces only the width, by that of the marked-up title: 40 pixels of text give 52. Qt calls
// this for sectionSizeHint, which is where widths by header come from.
QSize CTableHeaderCtrl::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QVariant id = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::UserRole) : QVariant();
    if (id.isValid())
        size.setWidth(MarkupWidth(m_view.Data().Title(id.toInt())) + kTitleMargin);
    return size;
}

void CTableHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const QVariant id = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::UserRole) : QVariant();
    const std::string title = id.isValid() ? m_view.Data().Title(id.toInt()) : std::string();
    // A title too wide for its section is shortened to fit; when nothing is left, only the
    // background and the lines are painted.
    const std::string fitted = FitMarkupText(title, rect.width(), kTitleMargin, MarkupWidth);
    if (!fitted.empty()) {
        CMarkupText markup;
        markup.Create(fitted);
        // The first column on screen starts at the left inset, the others end at the right one: in
        // a section 100 wide, a title of 40 starts at 100 - 40 - 6 = 54.
        const int x = visualIndex(logicalIndex) == 0 ? kTitleInset : rect.width() - markup.Width() - kTitleInset;
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the surface's use of the image before drawImage reads it.
            fw::PainterSurface surface(&image);
            surface.SetBkMode(fw::BkMode::Transparent);
            const QColor text = palette().color(QPalette::WindowText);
            surface.SetTextColor(fw::Color{static_cast<std::uint8_t>(text.red()), static_cast<std::uint8_t>(text.green()),
                                           static_cast<std::uint8_t>(text.blue())});
            markup.Draw(surface, x, 1);
            surface.Suspend();
        }
        painter->drawImage(rect.topLeft(), image);
    }
    painter->restore();
}

void CTableHeaderCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const int section = logicalIndexAt(event->pos());
    if (section >= 0)
        m_view.ShowHeaderMenu(section, event->globalPos());
    // Accepted even beside the last section; otherwise the event would pass on to the view, which
    // would open the row menu.
    event->accept();
}

// ---------------------------------------------------------------------------
// TableView

TableView::TableView(ShowDoc* doc, QWidget* parent) : CListViewEx(parent)
{
    setObjectName(QStringLiteral("TableView"));
    // The data has to exist before the header and the model are attached, since both read it
    // through Data() as soon as Qt asks them. The document must not be null here.
    m_pData = std::make_unique<CTableData>(*doc);
    m_pHeader = new CTableHeaderCtrl(*this);
    setHeader(m_pHeader);
    m_pModel = new CTableItemModel(*this);
    setModel(m_pModel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(kImageSize, kImageSize));
    SetAlwaysShowSelection(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    RegisterCommands();
}

TableView::~TableView() = default;

ShowDoc* TableView::GetDocument() const
{
    return dynamic_cast<ShowDoc*>(fw::View::GetDocument());
}

FieldView* TableView::GetFieldView() const
{
    return m_pFieldView.data();
}

// Ties the table to the window whose contour it shows, or to none when view is null. No rows are
// made here; that is left to Refill.
void TableView::SetFieldView(FieldView* view)
{
    // Cut the tie to the former window first, or its closing would empty a table that already
    // follows another one.
    if (m_pFieldView)
        disconnect(m_pFieldView, &QObject::destroyed, this, nullptr);
    m_pFieldView = view;
    m_pData->SetContour(view ? &view->m_Contour : nullptr);
    if (!view)
        return;
    // The rows point into the window's contour: they go with it, and so
    // does the table.
    connect(view, &QObject::destroyed, this, [this] {
        // Qt sends destroyed from the QObject destructor, when the FieldView's own members are
        // gone, so code added here must not read the contour.
        m_pModel->BeginReset();
        m_pData->ClearRows();
        m_pData->SetContour(nullptr);
        m_pModel->EndReset();
        CloseLater();
    });
}

// Takes over the field window, the columns and the row settings, but no rows. It has to run before
// the first update, so that OnInitialUpdate finds the column mask set and leaves it alone.
void TableView::CopySettingsFrom(const TableView& other)
{
    SetFieldView(other.m_pFieldView);
    m_pData->m_dwColumns = other.Data().m_dwColumns;
    m_pData->m_nOptions = other.Data().m_nOptions;
    m_pData->m_dStep = other.Data().m_dStep;
    m_pData->m_nRows = other.Data().m_nRows;
}

QIcon TableView::RowImage(int kind)
{
    // Drawn at the first call and then kept, because pixmaps need a running application. The
    // position in the vector is the row kind.
    static std::vector<QIcon> images;
    if (images.empty()) {
        // Ordinary point, part start, part end, segment end, inserted point.
        const QColor colours[5] = {QColor(0, 0, 160), QColor(0, 150, 0), QColor(200, 0, 0), QColor(200, 120, 0),
                                   QColor(128, 0, 160)};
        for (int k = 0; k < 5; ++k) {
            QImage image(kImageSize, kImageSize, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colours[k], 1.5));
            p.setBrush(colours[k]);
            switch (k) {
            case 0: p.drawEllipse(QRectF(5, 5, 6, 6)); break;
            case 1: p.drawPolygon(QPolygonF({QPointF(4, 3), QPointF(13, 8), QPointF(4, 13)})); break;
            case 2: p.drawRect(QRectF(4, 4, 8, 8)); break;
            case 3:
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(4, 4, 8, 8));
                break;
            default:
                p.drawLine(QPointF(8, 2), QPointF(8, 14));
                p.drawLine(QPointF(2, 8), QPointF(14, 8));
                break;
            }
            // The painter has to let go of the image before it is converted to a pixmap.
            p.end();
            images.push_back(QIcon(QPixmap::fromImage(image)));
        }
    }
    // A kind outside the five is brought to the nearest end: -1 shows the ordinary point, 7 the
    // inserted one.
    return images[static_cast<std::size_t>(std::clamp(kind, 0, 4))];
}

// The picture's quantity index combines the quantity with the kind of value, and only the kind is
// wanted here. Without a field window, or in a family that has no value kinds, the data keeps the
// kind it had. Code that is about to read cell texts calls this first.
void TableView::TakeValueKind()
{
    if (!m_pFieldView || GetDocument() == nullptr || !GetDocument()->Family().HasValueKinds())
        return;
    int quantity = 0, kind = 0;
    SplitValueIndex(m_pFieldView->picture.quantity, quantity, kind);
    m_pData->SetValueKind(kind);
}

void TableView::RegisterCommands()
{
    OnCommand(ID_FILE_SAVE_AS, [this] { OnSaveTable(); });
    // The table is written through Save As only, so Save is greyed while this window answers
    // commands.
    fw::CommandTarget::OnUpdate(ID_FILE_SAVE, [](fw::CommandUi& ui) { ui.Enable(false); });
    const auto whileSelected = [this](fw::CommandUi& ui) {
        ui.Enable(selectionModel() && selectionModel()->hasSelection());
    };
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    fw::CommandTarget::OnUpdate(ID_EDIT_COPY, whileSelected);
    OnCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    fw::CommandTarget::OnUpdate(ID_EDIT_CUT, whileSelected);
    OnCommand(ID_EDIT_CLEAR, [this] { OnEditClear(); });
    fw::CommandTarget::OnUpdate(ID_EDIT_CLEAR, whileSelected);
    OnCommand(ID_ITEM_NEW, [this] { OnInsertRow(); });
    fw::CommandTarget::OnUpdate(ID_ITEM_NEW, [this](fw::CommandUi& ui) { ui.Enable(m_pData->HasContour()); });
    OnCommand(ID_MODEL_SELECT_ALL, [this] { OnSelectAll(); });
    OnCommand(ID_TABLE_COLUMNS, [this] { OnTableColumns(); });
    fw::CommandTarget::OnUpdate(ID_TABLE_COLUMNS, [](fw::CommandUi&) {});
    OnCommand(ID_TABLE_ROWS, [this] { OnTableRows(); });
    OnCommand(ID_TABLE_HIDE_COLUMN, [this] { OnHideColumn(); });
    OnCommandRange(ID_TABLE_FIT_HEADER, ID_TABLE_FIT_CONTENTS, [this](int id) { OnFitWidth(id); });
    OnCommand(ID_TABLE_COPY_HEADER, [this] { OnCopyHeader(); });
    // The plot and the integrals are the field window's.
    for (int id : {ID_POST_XY_PLOT, ID_POST_INTEGRAL_VALUES}) {
        // Passed on to the field window and enabled as that window says. The pointer is tested at
        // each call, since the field window can close while the table is still open.
        OnCommand(id, [this, id] {
            if (m_pFieldView)
                m_pFieldView->SendCommand(id);
        });
        fw::CommandTarget::OnUpdate(id, [this, id](fw::CommandUi& ui) {
            ui.Enable(m_pFieldView && m_pFieldView->QueryCommand(id).enabled);
        });
    }
    fw::CommandTarget::OnUpdate(ID_POST_LEGEND, [](fw::CommandUi& ui) { ui.Enable(false); });
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_ANGLE, [](fw::CommandUi& ui) { ui.Enable(false); });
    // The model window's Select Objects: answered, so that the main frame's
    // fallback for it does not hide pane 1, which this window sizes when it
    // becomes active.
    fw::CommandTarget::OnUpdate(ID_MODEL_SELECT_MODE, [](fw::CommandUi& ui) { ui.Enable(false); });
}

void TableView::OnInitialUpdate()
{
    const std::uint32_t available = m_pData->DefaultColumns();
    // A mask of 0 stands for no choice yet and takes the default columns; one brought over by
    // CopySettingsFrom is kept.
    if (m_pData->m_dwColumns == 0)
        m_pData->m_dwColumns = available;
    m_pModel->Reset();
    fw::View::OnInitialUpdate();
}

void TableView::OnUpdate(fw::View* sender, long hint, const void* object)
{
    (void)object;
    // The table follows its own field window's contour: a change of another
    // window's contour does not concern it.
    if (hint == ShowDoc::kHintContour && sender && sender != static_cast<fw::View*>(m_pFieldView.data()))
        return;
    // The rows stay; momentary values are read again at the new phase.
    if (hint == ShowDoc::kHintPhase) {
        // Only the evaluated values are dropped, so the visible cells are read again when painted,
        // while rows, selection and column widths remain.
        m_pData->DropEvaluation();
        viewport()->update();
        return;
    }
    // A change sent by a view matters only if it touches the contour, the coordinates or the
    // length unit. One without a sender is also followed for hint 0, the general update. Other
    // hints leave the table as it is.
    if (sender && hint != ShowDoc::kHintContour && hint != ShowDoc::kHintCoordinates &&
        hint != ShowDoc::kHintLengthUnit)
        return;
    if (!sender && hint != 0 && hint != ShowDoc::kHintContour && hint != ShowDoc::kHintCoordinates &&
        hint != ShowDoc::kHintLengthUnit)
        return;
    Refill();
}

// Both the loss of the field window and a Refill without a usable contour can lead here, possibly
// one after the other, so the flag lets only the first start a timer.
void TableView::CloseLater()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    // Not now: the document may be telling its views in a loop.
    QPointer<TableView> self(this);
    // A timer of 0 fires once control is back in the event loop. The view may have been deleted by
    // then, in which case the QPointer is null and nothing is done.
    QTimer::singleShot(0, [self] {
        if (self)
            if (fw::Frame* frame = self->GetParentFrame())
                frame->DestroyFrame();
    });
}

// Builds the rows anew from the current contour and settings. Without a field window, or with a
// contour that is missing or has no length, the table is left empty and asks to be closed.
// Painting is held back meanwhile, so that the empty state in between does not show.
void TableView::Refill()
{
    setUpdatesEnabled(false);
    m_pModel->BeginReset();
    m_pData->ClearRows();
    const bool keep = m_pFieldView && m_pData->HasContour() && m_pData->Contour().m_dLength > 0.0;
    if (keep)
        m_pData->Regenerate();
    m_pModel->EndReset();
    // Widths follow EndReset, because ContentWidth measures the new rows and the header must have
    // taken in the reset model.
    if (keep)
        SetColumnWidths();
    setUpdatesEnabled(true);
    viewport()->update();
    m_pHeader->viewport()->update();
    if (!keep)
        CloseLater();
}

// Gives each column its width from the title or from the values, as the option says, and hides
// those not in the mask. Widths set by hand are lost. The first column is at least 16 + 5 = 21
// pixels wide, the others 8.
void TableView::SetColumnWidths()
{
    const std::vector<int>& columns = m_pData->Columns();
    const bool byHeader = (m_pData->m_nOptions & TableOptions::kWidthByHeader) != 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int id = columns[static_cast<std::size_t>(i)];
        if (m_pData->IsVisible(id)) {
            // Shown before it is measured: Qt reports a size hint of 0 for a hidden section.
            m_pHeader->setSectionHidden(i, false);
            const int width = byHeader ? m_pHeader->sectionSizeHint(i) : ContentWidth(i);
            m_pHeader->resizeSection(i, std::max(width, i == 0 ? kImageSize + 5 : 8));
        } else if (i == 0) {
            // A narrow first column keeps the row images in sight.
            m_pHeader->setSectionHidden(i, false);
            m_pHeader->resizeSection(i, kImageSize + 5);
        } else {
            m_pHeader->setSectionHidden(i, true);
        }
    }
}

// Measures the cell texts alone, not the title. With a widest text of 50 pixels the first column
// gets 50 + 16 + 4 + 1 = 71 and any other 50 + 12 + 1 = 63. In a table longer than kMeasuredRows,
// a wider text further down is not noticed.
int TableView::ContentWidth(int column)
{
    const int id = m_pData->Columns()[static_cast<std::size_t>(column)];
    const QFontMetrics metrics = fontMetrics();
    TakeValueKind();
    int widest = 0;
    const int rows = std::min(m_pData->RowCount(), kMeasuredRows);
    for (int r = 0; r < rows; ++r)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(m_pData->CellText(r, id))));
    const int width = widest + (column == 0 ? kImageSize + kFirstCellMargin : kCellMargin) + 1;
    return std::max(width, column == 0 ? kImageSize + 5 : 8);
}

void TableView::OnActivateView(bool activate)
{
    if (activate)
        if (CMainFrame* main = GetMainFrame()) {
            if (QToolBar* model = main->ModelToolBar())
                model->hide();
            if (QToolBar* post = main->PostToolBar())
                post->show();
            // Pane 1 gets room for two numbers of the sample's length in this view's font.
            main->SetPaneWidth(1, 2 * QFontMetrics(font()).horizontalAdvance(QStringLiteral("1.2345678 ")));
        }
    fw::View::OnActivateView(activate);
}

// Qt gives the rows in the order of selection; sorting puts them in table order, so that rows
// picked as 7, 2, 5 are copied as 2, 5, 7.
std::vector<int> TableView::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Makes the row current and scrolls to it. With only set the former selection is cleared,
// otherwise the row is added to it. A row outside the table is ignored, so callers may pass an
// index without checking it.
void TableView::SelectRow(int row, bool only)
{
    if (row < 0 || row >= m_pData->RowCount())
        return;
    const QModelIndex index = m_pModel->index(row, 0);
    const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows |
                       (only ? QItemSelectionModel::Clear : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(index, flags);
    scrollTo(index);
}

// Used by both copying and dragging, so the two hand out the same content: the selected rows in
// two layouts.
std::unique_ptr<QMimeData> TableView::BuildClipboardData()
{
    TakeValueKind();
    const std::vector<int> rows = SelectedRows();
    return TextAndCsv(m_pData->ClipboardText(rows, kTableFormatText), m_pData->ClipboardText(rows, kTableFormatCsv));
}

void TableView::OnEditCopy()
{
    if (SelectedRows().empty())
        return;
    // The clipboard takes ownership of the object, hence the release.
    QApplication::clipboard()->setMimeData(BuildClipboardData().release());
}

void TableView::OnEditCut()
{
    if (SelectedRows().empty())
        return;
    // Copy first: afterwards the rows and their selection are gone.
    OnEditCopy();
    OnEditClear();
}

void TableView::OnEditClear()
{
    // Read before the reset, which makes the view forget its selection.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    m_pModel->BeginReset();
    const int select = m_pData->RemoveRows(rows);
    m_pModel->EndReset();
    // RemoveRows names the row to select next; a negative number means there is none.
    if (select >= 0)
        SelectRow(select, true);
}

void TableView::OnSelectAll()
{
    selectAll();
}

void TableView::OnCopyHeader()
{
    QApplication::clipboard()->setMimeData(
        TextAndCsv(m_pData->TitleLine(kTableFormatText), m_pData->TitleLine(kTableFormatCsv)).release());
}

bool TableView::OnSaveTable()
{
    ShowDoc* doc = GetDocument();
    std::string path = doc ? doc->GetPathName() : std::string();
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // Takes the extension off the suggested name, but only when the dot belongs to the file name:
    // "/work/plate.dat" becomes "/work/plate", while "/work.old/plate" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    if (!fw::GetUi().PromptFileName(path, false, fw::LoadString(IDS_TABLE_SAVE_TITLE),
                                    fw::LoadString(IDS_TABLE_SAVE_FILTER), ".txt"))
        return false;
    TakeValueKind();
    // Only a file error becomes a message here, naming the file without its folder; any other
    // exception goes on to the caller.
    try {
        m_pData->SaveTable(path);
    } catch (const fw::FileError&) {
        const std::size_t name = path.find_last_of('/');
        fw::ShowMessage(fw::FormatIdPrintf(IDS_TABLE_SAVE_FAILED, name == std::string::npos ? path : path.substr(name + 1)),
                        fw::MbOk | fw::MbIconWarning);
        return false;
    }
    return true;
}

// Acts on the column ShowHeaderMenu noted last. Clearing its bit takes it out of the mask: 111
// without id 1 is 101. The first column does not vanish but shrinks to its images, as
// SetColumnWidths arranges.
void TableView::OnHideColumn()
{
    const std::vector<int>& columns = m_pData->Columns();
    const int index = m_pData->m_nHeaderColumn;
    if (index < 0 || index >= static_cast<int>(columns.size()))
        return;
    m_pData->m_dwColumns &= ~(std::uint32_t(1) << columns[static_cast<std::size_t>(index)]);
    SetColumnWidths();
    viewport()->update();
}

// Fits one column to its title or its values. The width is not stored in the options, so the next
// SetColumnWidths replaces it.
void TableView::OnFitWidth(int id)
{
    const int index = m_pData->m_nHeaderColumn;
    if (index < 0 || index >= m_pModel->columnCount())
        return;
    m_pHeader->setSectionHidden(index, false);
    m_pHeader->resizeSection(index, id == ID_TABLE_FIT_HEADER ? m_pHeader->sectionSizeHint(index)
                                                              : ContentWidth(index));
}

void TableView::ShowHeaderMenu(int column, const QPoint& globalPos)
{
    // Noted before the menu is built, since the commands chosen from it receive no column and read
    // this field instead.
    m_pData->m_nHeaderColumn = column;
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_TABLE_HEADER_MENU, nullptr, this, 0);
    if (!menu)
        return;
    fw::UpdateMenuItems(*this, *menu);
    const int id = CPopupMenuWnd::Run(*menu, globalPos);
    // The menu is gone before the command runs, as the command may open a dialog of its own.
    menu.reset();
    if (id != 0)
        SendCommand(id);
}

// Takes the same course as ShowHeaderMenu but leaves m_nHeaderColumn alone, so that still names
// the last header column clicked.
void TableView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_TABLE_ROW_MENU, nullptr, this, 0);
    if (!menu)
        return;
    fw::UpdateMenuItems(*this, *menu);
    const int id = CPopupMenuWnd::Run(*menu, event->globalPos());
    menu.reset();
    if (id != 0)
        SendCommand(id);
}

// Ignores the actions Qt offers and allows copying only, so dragging rows elsewhere does not
// remove them here. The drag object owns the data, and Qt deletes it when the drag is over.
void TableView::startDrag(Qt::DropActions)
{
    if (SelectedRows().empty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(BuildClipboardData().release());
    drag->exec(Qt::CopyAction);
}

// Offers the command to this view first and to the application only if the view did not take it.
// Both run inside RunReportingErrors, and the result tells whether either handled it.
bool TableView::SendCommand(int id)
{
    bool handled = false;
    fw::RunReportingErrors([&] {
        fw::CommandMessage msg{fw::CommandMessage::Execute, id, nullptr};
        handled = OnCmdMsg(msg);
        if (!handled)
            if (fw::Application* app = fw::GetApp())
                handled = app->OnCmdMsg(msg);
    });
    return handled;
}

void TableView::OnInsertRow()
{
    if (!m_pData->HasContour())
        return;
    CInsertRowDlg dlg(*this);
    if (dlg.DoModal() == fw::IdOk)
        InsertRowAt(dlg.Distance());
}

// The field window's hit tolerance goes along with the distance, or 0 when there is no such
// window. If no field is found at the point, a warning is shown; any other result selects the row
// it names.
void TableView::InsertRowAt(double d)
{
    m_pModel->BeginReset();
    const CTableData::InsertResult r = m_pData->InsertRow(d, m_pFieldView ? m_pFieldView->m_dHitTol : 0.0);
    // Ended before the message box below, whose event loop could otherwise paint a model in the
    // middle of a reset.
    m_pModel->EndReset();
    if (r.what == CTableData::InsertResult::NotFound) {
        fw::ShowMessageId(IDS_TABLE_NO_FIELD_HERE, fw::MbOk | fw::MbIconWarning);
        return;
    }
    SelectRow(r.index, true);
}

void TableView::OnTableRows()
{
    CTableRowsDlg dlg(*this);
    if (dlg.DoModal() == fw::IdOk)
        ApplyRows(dlg.Options(), dlg.Rows(), dlg.Step());
}

// Replaces just the three row bits, so the title and width options survive. The settings are
// stored first because Regenerate takes no arguments and works from them. Column widths stay as
// they were.
void TableView::ApplyRows(int options, int rows, double step)
{
    const int rowBits = TableOptions::kRowsByStep | TableOptions::kRowsInSegments | TableOptions::kRowsWithEnds;
    m_pData->m_nOptions = (m_pData->m_nOptions & ~rowBits) | (options & rowBits);
    m_pData->m_nRows = rows;
    m_pData->m_dStep = step;
    m_pModel->BeginReset();
    m_pData->Regenerate();
    m_pModel->EndReset();
}

void TableView::OnTableColumns()
{
    CTableColumnsDlg dlg(*this);
    if (dlg.DoModal() == fw::IdOk)
        ApplyColumns(dlg.Mask(), dlg.Options());
}

// Counterpart of ApplyRows for the title and width bits: the row options are kept, and the rows
// are not generated again.
void TableView::ApplyColumns(std::uint32_t mask, int options)
{
    const int bits = TableOptions::kTitleBits | TableOptions::kWidthByHeader;
    m_pData->m_nOptions = (m_pData->m_nOptions & ~bits) | (options & bits);
    m_pData->m_dwColumns = mask;
    // The max keeps the last section from being -1 when there are no columns.
    m_pModel->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_pModel->columnCount() - 1));
    SetColumnWidths();
    viewport()->update();
    m_pHeader->viewport()->update();
}

// ---------------------------------------------------------------------------
// CTableFrame

CTableFrame::CTableFrame(fw::QtMainWindow* main, int menuId) : CChildFrame(main, menuId)
{
    OnCommand(ID_WINDOW_NEW, [this] { OnWindowNew(); });
}

void CTableFrame::OnUpdateFrameTitle()
{
    fw::Document* doc = GetActiveDocument();
    if (!doc)
        return;
    // The document's title is the picture's ("Postprocessing file"): keep its file part.
    const std::string& title = doc->GetTitle();
    // Everything after the first blank is kept, further blanks included; a title without one is
    // used whole. If the template's first item is "Table", the title "Picture big plate" in window
    // 2 becomes "Table big plate:2".
    const std::size_t blank = title.find(' ');
    std::string text = GetListItem(fw::LoadString(IDR_RESULTS_TABLE_TEMPLATE), 0) + " " +
                       (blank == std::string::npos ? title : title.substr(blank + 1));
    if (const int number = doc->FrameNumber(this); number > 0) {
        text += ':';
        text += std::to_string(number);
    }
    setWindowTitle(QString::fromStdString(text));
}

void CTableFrame::OnWindowNew()
{
    fw::DocTemplate* tmpl = GetDocTemplate();
    fw::Document* doc = GetActiveDocument();
    if (!tmpl || !doc)
        return;
    // Passing this frame lets the factory copy the table's settings into the new view before
    // InitialUpdateFrame triggers its first update.
    fw::Frame* frame = tmpl->CreateNewFrame(doc, this);
    if (!frame)
        return;
    frame->InitialUpdateFrame(doc, true);  // the tables' window numbers follow
}

void RegisterTableWindowKinds()
{
    fw::RegisterViewKind("TableView", [](fw::Document* doc, QWidget* parent) {
        auto* results = dynamic_cast<ShowDoc*>(doc);
        // A document of another type gets empty parts instead of a view, since the TableView
        // constructor needs a ShowDoc.
        if (!results)
            return fw::ViewParts{};
        auto* view = new TableView(results, parent);
        doc->AddView(view);
        return fw::ViewParts{view, view};
    });
    fw::RegisterFrameKind("CTableFrame", [](fw::DocTemplate& t, fw::Document* d, fw::Frame* other) -> fw::Frame* {
        fw::Application* app = fw::GetApp();
        auto* main = app ? dynamic_cast<fw::QtMainWindow*>(app->GetMainFrame()) : nullptr;
        if (!main)
            return nullptr;
        fw::Frame* frame = fw::CreateFrameWithView<CTableFrame>(main, t, d);
        auto* view = frame ? dynamic_cast<TableView*>(frame->GetActiveView()) : nullptr;
        // The frame the new one was opened from decides its source: another table lends its
        // settings and its field window, a field window becomes the source itself. If the active
        // view there is neither, the cast gives null and the table is left without a contour.
        if (view && other) {
            if (auto* table = dynamic_cast<TableView*>(other->GetActiveView()))
                view->CopySettingsFrom(*table);
            else
                view->SetFieldView(dynamic_cast<FieldView*>(other->GetActiveView()));
        }
        return frame;
    });
}
