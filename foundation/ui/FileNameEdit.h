// CFileNameEdit: an edit that names a file of one document type (the
// problem's model, data and library data files, linked problems).  It holds
// an absolute path and shows it relative to a base file's folder (in or
// below that folder; any other path in full); a typed name is completed with
// the type's extension and made absolute against the base; Browse opens a
// file dialog; a dropped file of the type is taken; CheckName tells whether
// the named file could be opened or created.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/Control.h"

namespace fw {
class DocTemplate;
}

class CFileNameEdit : public fw::Edit {
public:
    CFileNameEdit();
    ~CFileNameEdit() override;

    // Takes `path` (absolute, or empty for none) and shows it.
    void SetPath(const std::string& path);
    const std::string& GetPath() const { return m_szPath; }
    // The path itself, read and written in place by the pages (ShowPath
    // shows a changed path).
    std::string& GetPathBuffer() { return m_szPath; }
    // The file the shown text is relative to (its folder counts).
    void SetBase(const std::string& baseFile);
    const std::string& GetBase() const { return m_strBase; }
    // The type of `tmpl`: its extension becomes the default extension and
    // its filter name the file dialog's filter; a path already held keeps its
    // folder and name and takes the new extension.
    void SetDocTemplate(const fw::DocTemplate& tmpl);
    // The same from the parts (extension with its dot, filter "Name (*.ext)").
    void SetFileType(const std::string& defaultExtension, const std::string& filterName);
    const std::string& GetDefaultExtension() const { return m_strDefExt; }
    const std::string& GetFilter() const { return m_strFilter; }

    // Shows the path (relative to the base when below its folder).
    void ShowPath();
    // The page's Browse button: a file dialog titled "Browse Files" with the
    // type's filter and the current path; the chosen file becomes the path.
    // The focus then goes to the edit.
    void OnBrowse();
    // Files dropped on the edit: the first is taken when its extension is the
    // default extension (letter case ignored); others are ignored.
    void OnDropFiles(const std::vector<std::string>& files);

    // 0 when the named file is usable: no file is named, the file exists and
    // can be opened, or it can be created (a file made for this test is
    // removed again; an existing file is never changed or removed).
    // Otherwise 1, with the system's reason for the path in `error`.
    int CheckName(std::string& error);

    std::string m_szPath;
    std::string m_strDefExt;
    std::string m_strFilter;
    std::string m_strBase;

protected:
    void PreSubclassWindow() override;
    // A change the user typed: the trimmed text, completed with the default
    // extension and made absolute against the base, becomes the path (an
    // empty text empties it).  The dialog still hears of the change.
    bool OnReflect(fw::Notify code) override;
    bool OnEvent(QEvent* event) override;

private:
    void OnChange();
    int m_programWriting = 0;
};
