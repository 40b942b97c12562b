// Float edits: edit controls bound to a single-precision float.  The text
// and the value stay in step both ways: the program writes the text from the
// value (UpdateText: on attaching, on enabling, and whenever the owner
// changed the value), and every change the user types is parsed into the
// value at once.  Invalid text (not exactly one number, in the C locale;
// nan, inf and hexadecimal refused) never reaches the value: the value keeps
// the last valid number and GetError reports the field, which the
// validating dialogs turn into their focus-keeping warning.
//
// Modes: 0 a plain number; 1 a zero value is shown as "None"; 2 a zero value
// is shown as an empty field.  In modes 1 and 2 an empty field or "None" (in
// any letter case) is read as 0.
//
// CFloatEditGroup binds a run of edits with consecutive ids to an array of
// floats and can link them: all edits then show one value, and typing into
// one copies its text and value to the others (material properties along
// two or three axes that may be isotropic).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/Control.h"

class CFloatEditGroup;

class CFloatEdit : public fw::Edit {
public:
    // Bound to `pValue`, or to its own m_fValue when none is given (the owner
    // sets the value before the edit is attached).
    explicit CFloatEdit(float* pValue = nullptr, int nMode = 0);
    ~CFloatEdit() override;

    // m_bInvalid; when set and `pMessage` is given, it receives "Please enter
    // a number".
    int GetError(std::string* pMessage = nullptr) const;
    // Writes the bound value as the text (and clears the invalid flag): zero
    // in modes 1 and 2 as "None" or an empty text, any other value with at
    // most eight characters and six significant digits.  The text written
    // here is not read back into the value, and the dialog's change handlers
    // do not see it.
    void UpdateText();
    float GetValue() const { return *m_pValue; }

    float* m_pValue;
    int m_nMode;
    int m_bInvalid = 0;
    float m_fValue = 0;

    // The program-wide "None" text, loaded when an edit is attached.
    static std::string s_strNone;

protected:
    void PreSubclassWindow() override;
    bool OnEvent(QEvent* event) override;
    bool OnReflect(fw::Notify code) override;
    // Parses a change typed by the user; returns 1 (the dialog does not see
    // the change) for text the program wrote, 0 after parsing.
    int OnChange();
    // Writes `text` as the program (never parsed, never seen by the dialog).
    void SetProgramText(const std::string& text);
    bool IsProgramWriting() const { return m_programWriting > 0; }

private:
    friend class CFloatEditGroup;
    int m_programWriting = 0;
};

class CLinkedFloatEdit : public CFloatEdit {
public:
    CLinkedFloatEdit() : CFloatEdit(nullptr, 0) {}

    CFloatEditGroup* m_pGroup = nullptr;

protected:
    bool OnReflect(fw::Notify code) override;
    // A typed change: parses it and copies it to the group's other edits.
    int OnChange();
    // Remembers this edit as the group's focused one; the dialog also hears of it.
    int OnSetFocus();
};

class CFloatEditGroup {
public:
    // Edits firstId..lastId over `pValues` (m_nCount floats, which must
    // outlive the group) or, without, over an array of the group's own
    // (zeroed; the owner fills it).  Starts linked when every given value
    // equals the first (and always without given values).
    CFloatEditGroup(int nFirstId, int nLastId, float* pValues = nullptr, int nMode = 0);
    ~CFloatEditGroup();
    CFloatEditGroup(const CFloatEditGroup&) = delete;
    CFloatEditGroup& operator=(const CFloatEditGroup&) = delete;

    // Attaches edit i to the control nFirstId + i of `parent`.
    void SubclassAll(fw::ControlHost& parent);
    void UpdateTexts();
    // Linking copies the first edit's text and value to the others.
    void SetLinked(int bLinked);
    // In linked mode: the other edits take the source's text, value and
    // invalid flag.
    void CopyTextToOthers(CLinkedFloatEdit& source);

    CLinkedFloatEdit& GetEdit(int i) { return m_pEdits[i]; }
    float& Value(int i) { return m_pValues[i]; }
    int IndexOf(const CLinkedFloatEdit& edit) const;

    int m_nFirstId;
    int m_nLastId;
    int m_nCount;
    int m_bLinked = 1;
    float* m_pValues = nullptr;
    std::unique_ptr<CLinkedFloatEdit[]> m_pEdits;
    int m_nFocused = 0;
    int m_bOwnValues = 0;

private:
    std::unique_ptr<float[]> m_ownValues;
};
