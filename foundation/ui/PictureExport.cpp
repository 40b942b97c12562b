/*
 * Saves a picture as an enhanced or Windows metafile and offers a view's picture to the clipboard.
 * For a file, Begin asks for the name and hands out a surface, the caller draws on it, and End
 * writes it. CClipboardPictureDC follows the same Begin, draw and End order with a recorded
 * picture, which Fill then turns into the bytes of the wanted format. CPictureDataSource draws
 * from its view when asked, and the two hold pointers to each other that must be cleared whichever
 * goes first.
 */
#include "foundation/ui/PictureExport.h"

#include <filesystem>

#include "foundation/ui/FloatView.h"
#include "platform/core/AsciiCase.h"
#include "platform/core/Document.h"
#include "platform/core/EmfWriter.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/core/WmfWriter.h"
#include "resources/ids/StringsFoundation.h"

// ---------------------------------------------------------------------------
// CPictureExport

CPictureExport::~CPictureExport() = default;

// "a.b/report.dat" gives "a.b/report", while "a.b/report" comes back unchanged because its last
// dot lies before the last slash.
std::string CPictureExport::DefaultName(const std::string& documentPath)
{
    // Only the file name's extension goes; a dot in a folder name stays.
    const std::size_t slash = documentPath.find_last_of("/\\");
    const std::size_t dot = documentPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return documentPath;
    return documentPath.substr(0, dot);
}

std::string CPictureExport::DefaultExtension(const std::string& filter)
{
    const std::size_t dot = filter.find('.');
    // Takes the first dot and up to three characters after it, so "Picture|*.emf|" gives ".emf".
    // Only the first pattern counts, and a filter without a dot gives an empty extension.
    return dot == std::string::npos ? std::string() : filter.substr(dot, 4);
}

// Turns "A|*.emf|B (*.wmf)|*.wmf||" into "A (*.emf);;B (*.wmf)".
std::string CPictureExport::DialogFilter(const std::string& filter)
{
    // Pairs of name and pattern separated by '|', ended by an empty pair.
    std::string out;
    std::size_t pos = 0;
    // Reads at most 64 pairs. A name with no '|' after it has no pattern and is dropped.
    for (int guard = 0; guard < 64 && pos < filter.size(); ++guard) {
        const std::size_t bar = filter.find('|', pos);
        if (bar == std::string::npos)
            break;
        const std::string name = filter.substr(pos, bar - pos);
        const std::size_t end = filter.find('|', bar + 1);
        // The last pattern may lack its closing '|'; it then runs to the end of the filter.
        const std::string pattern = filter.substr(bar + 1, (end == std::string::npos ? filter.size() : end) - bar - 1);
        if (name.empty())
            break;
        if (!out.empty())
            out += ";;";
        // "Name (*.ext)" already names its pattern.
        out += name.find('(') == std::string::npos ? name + " (" + pattern + ")" : name;
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return out;
}

// Answers 1 for an enhanced metafile and 2 for a Windows metafile, the numbers BeginFile expects.
// The extension is compared without regard to case and outranks `filterIndex`.
int CPictureExport::ChosenForm(const std::string& path, int filterIndex)
{
    // A name typed with the other form's extension says what the user wants
    // in that file; otherwise the type selected decides (the dialog gave a
    // bare name that type's extension).
    const std::string ext = std::filesystem::path(path).extension().string();
    if (fw::EqualsIgnoringAsciiCase(ext, ".wmf"))
        return 2;
    if (fw::EqualsIgnoringAsciiCase(ext, ".emf"))
        return 1;
    // Any index other than 2, 0 included, means form 1.
    return filterIndex == 2 ? 2 : 1;
}

fw::DrawSurface* CPictureExport::Begin(CFloatView* view)
{
    // Without a view or a document the dialog starts with an empty name.
    const fw::Document* doc = view ? view->GetDocument() : nullptr;
    return Begin(doc ? doc->GetPathName() : std::string());
}

fw::DrawSurface* CPictureExport::Begin(const std::string& documentPath)
{
    const std::string filter = fw::LoadString(IDS_PICTURE_FILTER);
    fw::FileDialogRequest request;
    request.title = fw::LoadString(IDS_SAVE_PICTURE_TITLE);
    request.filter = DialogFilter(filter);
    request.defaultExt = DefaultExtension(filter);
    std::string path = DefaultName(documentPath);
    // `path` goes in as the suggestion and is read afterwards as the user's choice, as is the
    // filter index in `request`. If the dialog is not accepted, nothing is begun and the caller
    // must not draw.
    if (!fw::GetUi().RunFileDialog(path, request))
        return nullptr;
    return BeginFile(path, ChosenForm(path, request.filterIndex), m_frameWidth, m_frameHeight);
}

fw::DrawSurface* CPictureExport::BeginFile(const std::string& path, int filterIndex, int frameWidthHimetric,
                                           int frameHeightHimetric)
{
    m_path = path;
    m_filterIndex = filterIndex == 2 ? 2 : 1;
    const int dpi = CFloatView::PictureDpi();
    if (m_filterIndex == 1)
        m_surface = std::make_unique<fw::EmfWriter>(frameWidthHimetric, frameHeightHimetric, dpi);
    else {
        // The enhanced writer takes the frame in himetric units, the other one a width and height,
        // which PictureCaps works out from the same frame and resolution.
        const fw::DeviceCaps caps = fw::PictureCaps(frameWidthHimetric, frameHeightHimetric, dpi);
        m_surface = std::make_unique<fw::WmfWriter>(caps.width, caps.height, dpi);
    }
    // The export keeps ownership: the pointer is good only until End or the next BeginFile.
    return m_surface.get();
}

bool CPictureExport::End()
{
    if (!m_surface)
        return false;
    // Moved out before saving, so the export is empty again however the save turns out, and a
    // second End answers false.
    std::unique_ptr<fw::MetafileWriter> surface = std::move(m_surface);
    return fw::RunReportingErrors([&] {
        if (auto* emf = dynamic_cast<fw::EmfWriter*>(surface.get()))
            emf->SaveToFile(m_path);
        else if (auto* wmf = dynamic_cast<fw::WmfWriter*>(surface.get()))
            wmf->SaveToFile(m_path);
    });
}

// ---------------------------------------------------------------------------
// CPictureDataSource

CPictureDataSource::CPictureDataSource(CFloatView* view)
    : fw::ClipboardPicture(CFloatView::kPictureWidthHimetric, CFloatView::kPictureHeightHimetric,
                           CFloatView::PictureDpi(),
                           [this](fw::DrawSurface& s) {
                               // The view is looked up when the picture is drawn, not when the
                               // source is made, so a source whose view has gone draws nothing.
                               if (m_view)
                                   m_view->RenderPicture(s, m_view->IsMonochrome());
                           }),
      m_view(view)
{
}

CPictureDataSource::~CPictureDataSource()
{
    // The view may already point to a newer source, which must stay registered; only a pointer to
    // this one is cleared.
    if (m_view && m_view->m_clipSource == this)
        m_view->m_clipSource = nullptr;
}

// Leaves the view's m_clipSource as it is. With m_view null, neither the destructor nor a later
// drawing touches the view again.
void CPictureDataSource::DetachView()
{
    Unlink();
    m_view = nullptr;
}

void CPictureDataSource::OnRendered()
{
    // Rendered once: the view and the source no longer need each other.
    if (m_view && m_view->m_clipSource == this)
        m_view->m_clipSource = nullptr;
    m_view = nullptr;
}

// ---------------------------------------------------------------------------
// CClipboardPictureDC

CClipboardPictureDC::CClipboardPictureDC(QString mime, int frameWidthHimetric, int frameHeightHimetric)
    : m_mime(std::move(mime)), m_frameWidth(frameWidthHimetric), m_frameHeight(frameHeightHimetric)
{
}

CClipboardPictureDC::~CClipboardPictureDC() = default;

// A null result has two meanings: the format is not supported and Fill will give nothing, or
// `existing` was taken over and Fill can be called without any drawing.
fw::DrawSurface* CClipboardPictureDC::Begin(std::shared_ptr<const fw::RecordingSurface> existing)
{
    if (m_mime != QLatin1String(fw::kMimeEmf) && m_mime != QLatin1String(fw::kMimeWmf) &&
        m_mime != QLatin1String(fw::kMimePng))
        return nullptr;
    if (existing) {
        m_picture = std::move(existing);
        return nullptr;
    }
    m_drawing = std::make_shared<fw::RecordingSurface>(
        fw::PictureCaps(m_frameWidth, m_frameHeight, CFloatView::PictureDpi()));
    m_drawing->SetPrinting(true);
    return m_drawing.get();
}

void CClipboardPictureDC::End()
{
    // Does nothing when an existing picture was taken over, so that picture stays. A drawn one
    // reaches Fill only through this step.
    if (m_drawing)
        m_picture = std::move(m_drawing);
}

QByteArray CClipboardPictureDC::Fill() const
{
    // Gives an empty array when no picture was begun and ended or taken over.
    return m_picture ? fw::PictureBytes(*m_picture, m_frameWidth, m_frameHeight, m_mime) : QByteArray();
}
