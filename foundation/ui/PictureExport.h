// Pictures of windows for the clipboard and for files.
//
// CPictureExport: the Save Picture dialog and the picture file (.emf or
// .wmf) for any window that can draw into a surface; the float view and the
// graph and postprocessor windows use it the same way:
//
//   CPictureExport exp;
//   if (fw::DrawSurface* s = exp.Begin(documentPath)) {
//       DrawInto(*s);
//       exp.End();       // writes the file; a failure is reported
//   }
//
// CPictureDataSource: the float view's Copy Picture on the clipboard, drawn
// by the view on the first request (fw::ClipboardPicture).
//
// CClipboardPictureDC: one clipboard form rendered on request from a picture
// recorded once, for windows that keep their own clipboard data.
#pragma once

#include <memory>
#include <string>

#include <QByteArray>
#include <QString>

#include "platform/core/MetafileWriter.h"
#include "platform/core/RecordingSurface.h"
#include "platform/qt/ClipboardPicture.h"

class CFloatView;

class CPictureExport {
public:
    CPictureExport() = default;
    virtual ~CPictureExport();

    // The Save Picture dialog (title 32773, filter 32772, overwrite prompt),
    // proposing `documentPath` without its extension.  On OK: a picture
    // surface for the chosen file (6 x 9 inches at the screen's resolution);
    // null when cancelled.
    virtual fw::DrawSurface* Begin(const std::string& documentPath);
    fw::DrawSurface* Begin(CFloatView* view);
    // The picture frame that Begin proposes (HIMETRIC); 6 x 9 inches unless
    // set (graph windows export 6 x 4 inches).
    void SetFrameSize(int widthHimetric, int heightHimetric)
    {
        m_frameWidth = widthHimetric;
        m_frameHeight = heightHimetric;
    }
    // The same without the dialog: filter index 1 writes an enhanced
    // metafile, 2 a Windows metafile.
    fw::DrawSurface* BeginFile(const std::string& path, int filterIndex, int frameWidthHimetric = 15240,
                               int frameHeightHimetric = 22860);
    // Writes the file (atomically).  A file-system failure is shown in a
    // message box and answers false: an export that did not happen never
    // looks as if it had.
    virtual bool End();

    const std::string& Path() const { return m_path; }
    int FilterIndex() const { return m_filterIndex; }

    // The proposal of the dialog: the path without its extension, and the
    // default extension, the four characters of the filter from its first '.'.
    static std::string DefaultName(const std::string& documentPath);
    static std::string DefaultExtension(const std::string& filter);
    // "Name|*.ext|Name|*.ext||" as the file dialog's "Name (*.ext);;Name (*.ext)".
    static std::string DialogFilter(const std::string& filter);
    // The form (1 enhanced, 2 Windows metafile) of the file `path` chosen
    // with the type `filterIndex` selected: the name's own .emf or .wmf, else
    // the type.
    static int ChosenForm(const std::string& path, int filterIndex);

private:
    std::unique_ptr<fw::MetafileWriter> m_surface;
    std::string m_path;
    int m_filterIndex = 1;
    int m_frameWidth = 15240;
    int m_frameHeight = 22860;
};

class CPictureDataSource : public fw::ClipboardPicture {
    Q_OBJECT

public:
    explicit CPictureDataSource(CFloatView* view);
    ~CPictureDataSource() override;
    CFloatView* View() const { return m_view; }
    // The view goes without rendering (it can no longer draw).
    void DetachView();

protected:
    void OnRendered() override;

private:
    CFloatView* m_view;
};

class CClipboardPictureDC {
public:
    // A request for one clipboard form (a MIME type of fw::ClipboardPicture).
    explicit CClipboardPictureDC(QString mime, int frameWidthHimetric = 15240, int frameHeightHimetric = 22860);
    virtual ~CClipboardPictureDC();

    // Null for a form that is not a picture, and when `existing` is given
    // (it is kept: nothing to draw).  Otherwise a picture surface to draw
    // into, at the screen's resolution.
    fw::DrawSurface* Begin(std::shared_ptr<const fw::RecordingSurface> existing);
    // Closes the surface and keeps the picture.
    void End();
    std::shared_ptr<const fw::RecordingSurface> Picture() const { return m_picture; }
    // The bytes of the requested form; empty when there is no picture.
    virtual QByteArray Fill() const;

private:
    QString m_mime;
    int m_frameWidth, m_frameHeight;
    std::shared_ptr<fw::RecordingSurface> m_drawing;
    std::shared_ptr<const fw::RecordingSurface> m_picture;
};
