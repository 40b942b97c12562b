// Dialog templates: the declarative form of a dialog or property page - its
// size and caption, and its controls in window order, each with a kind, an
// id, a caption, a rectangle in dialog units and style flags.  Dialogs and
// pages are built from them (Dialog.h, PropertySheet.h); dialog units are
// converted with the dialog font (DialogUnits.h).
//
// A template is written in code:
//
//   fw::RegisterDialogTemplate({1004, "", 186, 82, {
//       {fw::ControlKind::Static, 1005, "", 8, 14, 172, 8},
//       {fw::ControlKind::ProgressBar, 1003, "", 7, 32, 172, 13},
//       {fw::ControlKind::PushButton, fw::IdCancel, "Cancel", 129, 61, 50, 14, fw::StyleDefault},
//   }});
//
// or as a dialog script (ParseDialogScript), one line per entry, '#' starts
// a comment; texts are quoted (\" \\ \n \t escapes) or @number for a
// string-table text:
//
//   dialog 1004 186 82 ""
//     static   1005  8 14 172  8 ""
//     progress 1003  7 32 172 13
//     button   2   129 61  50 14 "Cancel" default
//     combo    1000 8 8 100 60 droplist sort
//       item "Electrostatics"
//   end
//
// Kinds: static icon frame groupbox edit button checkbox radio combo list
// checklist progress tree listview custom (custom takes a class name:
// `custom 1050 8 8 100 60 "" class=GraphCtrl`).  Flags: disabled hidden
// group tabstop notabstop notify default border sunken readonly multiline
// right center noprefix sort multiselect extendedsel droplist simple
// ownerdraw vscroll hscroll password number threestate wantreturn.
//
// Texts in templates are the dialogs' own captions; the same number may name
// a string and a dialog.  The registry is filled on the interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Control ids every dialog shares.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdAbort = 3;
inline constexpr int IdRetry = 4;
inline constexpr int IdIgnore = 5;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
// Statics that nothing refers to.
inline constexpr int IdStatic = -1;
// The buttons of property sheets and wizards.
inline constexpr int IdApplyNow = 12321;
inline constexpr int IdWizBack = 12323;
inline constexpr int IdWizNext = 12324;
inline constexpr int IdWizFinish = 12325;

enum class ControlKind : std::uint8_t {
    Static,        // a text; styles right, center, noprefix, notify, border, sunken
    Icon,          // the program's icon
    Frame,         // a sunken frame or line, no text
    GroupBox,      // a frame with a caption around other controls (which follow it, not inside it)
    Edit,          // one line of text; multiline for more
    PushButton,    // style default: the dialog's default button
    CheckBox,      // checks itself on a click; threestate for a third state
    RadioButton,   // checks itself and unchecks the others of its group (see StyleGroup)
    ComboBox,      // an edit with a list; droplist: the list only; simple: the list always open
    ListBox,
    CheckListBox,  // a list whose lines have check boxes
    ProgressBar,   // range 0 to 100
    TreeView,
    ListView,
    Custom,        // a control class registered by name (RegisterControlClass)
};

enum ControlStyle : unsigned {
    StyleDisabled = 1u << 0,
    StyleHidden = 1u << 1,
    // Starts a group: radio buttons up to the next control with this flag
    // form one group; the arrow keys move within a group.
    StyleGroup = 1u << 2,
    StyleTabStop = 1u << 3,    // for kinds that are not tab stops by default (statics)
    StyleNoTabStop = 1u << 4,  // for kinds that are
    // Buttons also report getting and losing the focus; statics report clicks.
    StyleNotify = 1u << 5,
    StyleDefault = 1u << 6,
    StyleBorder = 1u << 7,
    StyleSunken = 1u << 8,
    StyleReadOnly = 1u << 9,
    StyleMultiline = 1u << 10,
    StyleRight = 1u << 11,
    StyleCenter = 1u << 12,
    StyleNoPrefix = 1u << 13,  // a '&' in the caption is shown, not a mnemonic
    StyleSort = 1u << 14,
    StyleMultiSelect = 1u << 15,
    StyleExtendedSel = 1u << 16,
    StyleDropDownList = 1u << 17,
    StyleSimple = 1u << 18,
    StyleOwnerDraw = 1u << 19,
    StyleVScroll = 1u << 20,
    StyleHScroll = 1u << 21,
    StylePassword = 1u << 22,
    StyleNumber = 1u << 23,
    StyleThreeState = 1u << 24,
    StyleWantReturn = 1u << 25,
};

// A string-table text named in a template.
struct StringId {
    int id = 0;
};

// A caption: a text, or a string-table text loaded when the control is made.
class TemplateText {
public:
    TemplateText() = default;
    TemplateText(const char* text) : m_text(text ? text : "") {}
    TemplateText(std::string text) : m_text(std::move(text)) {}
    TemplateText(StringId id) : m_stringId(id.id) {}

    std::string Resolve() const;
    int GetStringId() const { return m_stringId; }
    const std::string& GetText() const { return m_text; }
    friend bool operator==(const TemplateText&, const TemplateText&) = default;

private:
    std::string m_text;
    int m_stringId = 0;
};

struct ControlTemplate {
    ControlTemplate() = default;
    ControlTemplate(ControlKind kind_, int id_, TemplateText caption_, int x_, int y_, int cx_, int cy_,
                    unsigned style_ = 0, std::vector<TemplateText> items_ = {}, std::string className_ = {})
        : kind(kind_), id(id_), caption(std::move(caption_)), x(x_), y(y_), cx(cx_), cy(cy_), style(style_),
          items(std::move(items_)), className(std::move(className_))
    {
    }

    ControlKind kind = ControlKind::Static;
    int id = IdStatic;
    TemplateText caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned style = 0;                 // ControlStyle flags
    std::vector<TemplateText> items;    // the first lines of a combo or list box
    std::string className;              // Custom only
    friend bool operator==(const ControlTemplate&, const ControlTemplate&) = default;
};

struct DialogTemplate {
    int id = 0;
    TemplateText caption;
    int cx = 0, cy = 0;  // client size in dialog units
    std::vector<ControlTemplate> controls;
    friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;

    const ControlTemplate* FindControl(int controlId) const;
};

// The registry of templates by id.  Registering an id again replaces the
// template (tests and scripts loaded later win).
void RegisterDialogTemplate(DialogTemplate tmpl);
// The template `id`: registered in code or read from the built-in dialog
// scripts (":/dialogs/*.dlg" among the program's Qt resources); null when
// there is none.
const DialogTemplate* FindDialogTemplate(int id);

// Reads a dialog script; throws TextError naming `fileName` and the line on
// anything it does not understand (unknown words, bad numbers, a control
// outside a dialog, a missing 'end', a rectangle with a negative size).
std::vector<DialogTemplate> ParseDialogScript(std::string_view text, const std::string& fileName);

}  // namespace fw
