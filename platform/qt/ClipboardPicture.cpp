/*
 * Turns one recorded picture into the clipboard forms on demand. A request comes in through Bytes
 * or retrieveData and leads to Render, which runs the renderer into a RecordingSurface; a form is
 * then a replay of that recording into an EMF writer, a WMF writer or a painted image. Encoded
 * bytes are cached by MIME name, while the Qt image is painted anew for each request. Requests
 * arrive through const methods, which is why the recording, renderer and cache are mutable.
 */
#include "platform/qt/ClipboardPicture.h"

#include <QBuffer>
#include <QImage>

#include "platform/core/EmfWriter.h"
#include "platform/core/Errors.h"
#include "platform/core/WmfWriter.h"
#include "platform/qt/PainterSurface.h"

namespace fw {

namespace {

constexpr char kMimeQtImage[] = "application/x-qt-image";

QByteArray ToBytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

QImage PictureImage(const RecordingSurface& picture)
{
    const DeviceCaps caps = picture.Caps();
    // RGB32, as a view's image: the surface writes the fills' pixels itself,
    // so fills meet as they do in the window.
    QImage image(caps.width, caps.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots per inch to dots per metre, rounded to the nearest: 96 / 0.0254 = 3779.53, plus 0.5 and
    // cut gives 3780.
    image.setDotsPerMeterX(static_cast<int>(caps.dpiX / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(caps.dpiY / 0.0254 + 0.5));
    PainterSurface surface(&image);
    surface.SetPrinting(true);
    picture.Replay(surface);
    surface.Suspend();
    return image;
}

}  // namespace

DeviceCaps PictureCaps(int frameWidthHimetric, int frameHeightHimetric, int dpi)
{
    // The EMF writer itself is asked for its device, so the recording is made for the same device
    // that the EMF replay later draws on.
    return EmfWriter(frameWidthHimetric, frameHeightHimetric, dpi).Caps();
}

QByteArray PictureBytes(const RecordingSurface& picture, int frameWidthHimetric, int frameHeightHimetric,
                        const QString& mime)
{
    const int dpi = picture.Caps().dpiX;
    if (mime == QLatin1String(kMimeEmf)) {
        EmfWriter emf(frameWidthHimetric, frameHeightHimetric, dpi);
        picture.Replay(emf);
        return ToBytes(emf.Finish());
    }
    if (mime == QLatin1String(kMimeWmf)) {
        WmfWriter wmf = WmfWriter::ForFrame(frameWidthHimetric, frameHeightHimetric, dpi);
        picture.Replay(wmf);
        return ToBytes(wmf.FinishPlaceable());
    }
    if (mime == QLatin1String(kMimePng)) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        PictureImage(picture).save(&buffer, "PNG");
        return bytes;
    }
    // The Qt image form ends up here too: it has no bytes of its own and is answered by
    // retrieveData.
    return {};
}

ClipboardPicture::ClipboardPicture(int frameWidthHimetric, int frameHeightHimetric, int dpi, Renderer render)
    : m_frameWidth(frameWidthHimetric), m_frameHeight(frameHeightHimetric), m_dpi(dpi), m_render(std::move(render))
{
}

ClipboardPicture::~ClipboardPicture() = default;

void ClipboardPicture::Render() const
{
    // With no picture and no renderer, an earlier attempt failed or Unlink was called; callers
    // must check m_picture afterwards.
    if (m_picture || !m_render)
        return;
    auto picture = std::make_unique<RecordingSurface>(PictureCaps(m_frameWidth, m_frameHeight, m_dpi));
    picture->SetPrinting(true);  // pictures count as printing: no XOR, no Esc polling
    // The renderer goes first, so a failure cannot make it run twice.
    Renderer render = std::move(m_render);
    m_render = nullptr;
    const bool ok = RunReportingErrors([&] { render(*picture); });
    // Counts attempts, so a failed rendering is included.
    ++m_renderCount;
    if (ok)
        m_picture = std::move(picture);
    // Runs after a failed attempt as well, so an override must not assume that a picture exists.
    const_cast<ClipboardPicture*>(this)->OnRendered();
}

void ClipboardPicture::Flush()
{
    Render();
}

void ClipboardPicture::Unlink()
{
    // A picture recorded earlier stays and still serves requests.
    m_render = nullptr;
}

QByteArray ClipboardPicture::Bytes(const QString& mime) const
{
    if (!formats().contains(mime))
        return {};
    auto it = m_cache.find(mime);
    if (it != m_cache.end())
        return it->second;
    Render();
    if (!m_picture)
        return {};
    QByteArray bytes = PictureBytes(*m_picture, m_frameWidth, m_frameHeight, mime);
    m_cache[mime] = bytes;
    return bytes;
}

QStringList ClipboardPicture::formats() const
{
    return {QString::fromLatin1(kMimeEmf), QString::fromLatin1(kMimeWmf), QString::fromLatin1(kMimePng),
            QString::fromLatin1(kMimeQtImage)};
}

bool ClipboardPicture::hasFormat(const QString& mime) const
{
    return formats().contains(mime);
}

QVariant ClipboardPicture::retrieveData(const QString& mime, QMetaType type) const
{
    // A request for a QImage is answered with the image whatever MIME name it carries.
    if (mime == QLatin1String(kMimeQtImage) || type.id() == QMetaType::QImage) {
        Render();
        if (!m_picture)
            return {};
        return QVariant(PictureImage(*m_picture));
    }
    const QByteArray bytes = Bytes(mime);
    if (bytes.isEmpty())
        return {};
    return QVariant(bytes);
}

}  // namespace fw
