// A picture on the clipboard, drawn only when a program asks for it.
//
// The picture is recorded once, on the first request for any of its forms,
// by the renderer that the copying window supplies; every form is then made
// from that one recording:
//   image/emf        enhanced metafile (the picture's native form)
//   image/x-wmf      Windows metafile with the placeable header (carries the size)
//   image/png        the picture drawn on white, at the picture's pixel size,
//                    its fills taking the pixels a window's would (PainterSurface)
//   application/x-qt-image  the same image for Qt programs
// After the first rendering the renderer is dropped, so the window that
// copied may close; a window that closes before anyone asked calls Flush(),
// which renders at once while the window still exists.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QMimeData>
#include <QStringList>

#include "platform/core/RecordingSurface.h"

namespace fw {

inline constexpr char kMimeEmf[] = "image/emf";
inline constexpr char kMimeWmf[] = "image/x-wmf";
inline constexpr char kMimePng[] = "image/png";

// The device of a picture of `frame` HIMETRIC at `dpi`: what a renderer draws on.
DeviceCaps PictureCaps(int frameWidthHimetric, int frameHeightHimetric, int dpi);
// A recording of a picture in the forms above; empty for any other form.
QByteArray PictureBytes(const RecordingSurface& picture, int frameWidthHimetric, int frameHeightHimetric,
                        const QString& mime);

class ClipboardPicture : public QMimeData {
    Q_OBJECT

public:
    // Draws the picture into a surface of PictureCaps(frame, dpi).
    using Renderer = std::function<void(DrawSurface&)>;

    ClipboardPicture(int frameWidthHimetric, int frameHeightHimetric, int dpi, Renderer render);
    ~ClipboardPicture() override;

    // Renders now, unless done already, and forgets the renderer.
    void Flush();
    // Forgets the renderer without rendering: later requests get nothing.
    void Unlink();
    bool IsLinked() const { return static_cast<bool>(m_render); }
    int RenderCount() const { return m_renderCount; }
    // The bytes of one form, rendering first when needed; empty for other forms.
    QByteArray Bytes(const QString& mime) const;

    QStringList formats() const override;
    bool hasFormat(const QString& mime) const override;

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override;
    // Called once the picture has been rendered (the renderer is gone).
    virtual void OnRendered() {}

private:
    void Render() const;

    int m_frameWidth, m_frameHeight, m_dpi;
    mutable Renderer m_render;
    mutable std::unique_ptr<RecordingSurface> m_picture;
    mutable std::map<QString, QByteArray> m_cache;
    mutable int m_renderCount = 0;
};

}  // namespace fw
