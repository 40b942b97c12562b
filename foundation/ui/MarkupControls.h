// Markup controls: statics, check boxes, radio buttons and push buttons
// whose captions are markup text (foundation/MarkupText.h), and a list box
// whose lines are.  CMarkupControls::SubclassAll, run when a validating
// dialog or page is initialised, takes over every control of the dialog
// whose caption holds a '{' with the markup control of its kind.
//
// A markup control keeps its caption as markup (GetWindowText answers it),
// sizes itself to the rendered text and paints it through the drawing
// surface (embossed when disabled); otherwise it stays the control it was:
// a markup check box still checks, clicks and reports, and a markup push
// button keeps its disabled and default states.  A markup check box or
// radio button also reports getting and losing the focus (ButtonSetFocus,
// ButtonKillFocus), which the validating dialogs' focus checks rely on.
#pragma once

#include <QSize>

#include <memory>
#include <string>
#include <vector>

#include "foundation/MarkupText.h"
#include "platform/qt/Control.h"

class QListWidget;
class QWidget;

// The font in which `w` shows markup: its own font's face and point size.
CMarkupScreenFont MarkupScreenFontOf(const QWidget* w);

// What every markup control shares: the caption as markup.
class CMarkupControl : public fw::Control {
public:
    const std::string& Text() const { return m_strText; }

protected:
    bool OnGetText(std::string& text) const override;
    // Renders `text` with the widget's font (the screen font of markup) and
    // answers the rectangle of CMarkupText::Create.
    fw::Rect Render(CMarkupText& markup, const std::string& text) const;
    // Paints `markup` onto the widget at (x, y), normally or embossed.
    void PaintMarkup(const CMarkupText& markup, int x, int y, bool enabled, QWidget* target = nullptr) const;

    std::string m_strText;
};

class CMarkupStatic : public CMarkupControl {
public:
    CMarkupText m_markup;
    int m_bEnabled = 1;

protected:
    // Moves the static up by the offset of the normal line, so the normal
    // text stays where the plain caption stood, and sizes it to the text.
    void PreSubclassWindow() override;
    bool OnEvent(QEvent* event) override;
    bool OnSetText(std::string_view text) override;
};

// Check boxes and radio buttons: the image of the control, then the text.
class CMarkupCheckBox : public CMarkupControl {
public:
    CMarkupText m_markup;
    int m_nTextY = 0;
    int m_nImageY = 0;
    int m_bDisabled = 0;
    fw::Rect m_rcImage;

protected:
    void PreSubclassWindow() override;
    bool OnEvent(QEvent* event) override;
    void OnFocusChanged(bool gained) override;
    bool OnSetText(std::string_view text) override;
    virtual bool IsRadio() const { return false; }

private:
    QSize ImageSize() const;
    void Paint();
};

class CMarkupRadioButton : public CMarkupCheckBox {
protected:
    bool IsRadio() const override { return true; }
};

class CMarkupButton : public CMarkupControl {
public:
    CMarkupText m_markup;
    int m_nTextX = 0;
    int m_nTextY = 0;

protected:
    void PreSubclassWindow() override;
    bool OnEvent(QEvent* event) override;
    bool OnSetText(std::string_view text) override;

private:
    void Fit();
    void Paint();
};

// A list box whose lines are markup texts: each line as high as its text.
class CMarkupListBox : public fw::Control {
protected:
    void PreSubclassWindow() override;
};

// The markup controls of one dialog, made by SubclassAll and kept until the
// dialog object goes (push buttons first, then radio buttons, check boxes
// and statics).
class CMarkupControls {
public:
    CMarkupControls() = default;
    ~CMarkupControls();
    CMarkupControls(const CMarkupControls&) = delete;
    CMarkupControls& operator=(const CMarkupControls&) = delete;

    // Takes over every control of `dialog`, in window order, whose caption
    // holds a '{': texts become markup statics, check boxes and radio buttons
    // their markup kinds, push buttons markup buttons; other kinds and
    // controls already taken over are left alone.
    void SubclassAll(fw::ControlHost& dialog);

    std::size_t Count() const { return m_statics.size() + m_checkBoxes.size() + m_radioButtons.size() + m_buttons.size(); }

private:
    std::vector<std::unique_ptr<CMarkupStatic>> m_statics;
    std::vector<std::unique_ptr<CMarkupCheckBox>> m_checkBoxes;
    std::vector<std::unique_ptr<CMarkupRadioButton>> m_radioButtons;
    std::vector<std::unique_ptr<CMarkupButton>> m_buttons;
};
