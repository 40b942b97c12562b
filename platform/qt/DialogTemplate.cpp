// The dialog template registry and the dialog script reader.
#include "platform/qt/DialogTemplate.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <map>
#include <mutex>

#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"

namespace fw {

// Reads dialog scripts into DialogTemplate values and keeps templates in one process-wide map
// keyed by id. For a script, NextLine splits one line into m_tokens, Read chooses what to do by
// its first word, and small helpers convert single tokens or throw an error with file and line.
// The first look-up by id sends the built-in .dlg resources through the same parser and adds the
// ids that are still free. Registration and look-up both hold the registry's mutex while they
// touch the map.
std::string TemplateText::Resolve() const { return m_stringId != 0 ? LoadString(m_stringId) : m_text; }

// Answers the first match in window order, so for an id used several times, such as IdStatic, the
// later controls are not found. The pointer leads into `controls` and lasts only until that vector
// changes.
const ControlTemplate* DialogTemplate::FindControl(int controlId) const
{
    for (const ControlTemplate& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

namespace {

struct KindName {
    const char* name;
    ControlKind kind;
};
// Script keywords are compared exactly, in lower case.
const KindName kKinds[] = {
    {"static", ControlKind::Static},     {"icon", ControlKind::Icon},
    {"frame", ControlKind::Frame},       {"groupbox", ControlKind::GroupBox},
    {"edit", ControlKind::Edit},         {"button", ControlKind::PushButton},
    {"checkbox", ControlKind::CheckBox}, {"radio", ControlKind::RadioButton},
    {"combo", ControlKind::ComboBox},    {"list", ControlKind::ListBox},
    {"checklist", ControlKind::CheckListBox}, {"progress", ControlKind::ProgressBar},
    {"tree", ControlKind::TreeView},     {"listview", ControlKind::ListView},
    {"custom", ControlKind::Custom},
};

struct FlagName {
    const char* name;
    unsigned flag;
};
const FlagName kFlags[] = {
    {"disabled", StyleDisabled},     {"hidden", StyleHidden},         {"group", StyleGroup},
    {"tabstop", StyleTabStop},       {"notabstop", StyleNoTabStop},   {"notify", StyleNotify},
    {"default", StyleDefault},       {"border", StyleBorder},         {"sunken", StyleSunken},
    {"readonly", StyleReadOnly},     {"multiline", StyleMultiline},   {"right", StyleRight},
    {"center", StyleCenter},         {"noprefix", StyleNoPrefix},     {"sort", StyleSort},
    {"multiselect", StyleMultiSelect}, {"extendedsel", StyleExtendedSel}, {"droplist", StyleDropDownList},
    {"simple", StyleSimple},         {"ownerdraw", StyleOwnerDraw},   {"vscroll", StyleVScroll},
    {"hscroll", StyleHScroll},       {"password", StylePassword},     {"number", StyleNumber},
    {"threestate", StyleThreeState}, {"wantreturn", StyleWantReturn},
};

// One line of a script split into tokens: words and numbers as they stand,
// quoted texts unescaped (marked so a quoted "group" is not a flag).
struct Token {
    enum Kind { Word, Text, StringRef };
    Kind kind = Word;
    std::string text;
    int number = 0;  // StringRef
};

// Reads one script from front to back, once: m_pos and m_line only move forward. It keeps a view
// of the text, which must outlive the reader.
class DialogScriptReader {
public:
    DialogScriptReader(std::string_view text, const std::string& fileName) : m_text(text), m_file(fileName) {}

    std::vector<DialogTemplate> Read()
    {
        std::vector<DialogTemplate> out;
        // Points into `out`. It stays valid because `out` grows only while no dialog is open: a
        // nested 'dialog' fails before the push_back.
        DialogTemplate* open = nullptr;
        while (NextLine()) {
            // Blank lines and pure comment lines give no tokens; WordAt(0) below needs at least
            // one.
            if (m_tokens.empty())
                continue;
            const std::string keyword = WordAt(0);
            if (keyword == "dialog") {
                if (open)
                    Fail("'dialog' inside a dialog (missing 'end')");
                // The keyword counts as a field: `dialog 1004 186 82 ""` has five.
                ExpectCount(5, 5);
                DialogTemplate t;
                t.id = NumberAt(1);
                t.cx = SizeAt(2);
                t.cy = SizeAt(3);
                t.caption = TextAt(4);
                out.push_back(std::move(t));
                open = &out.back();
            } else if (keyword == "end") {
                if (!open)
                    Fail("'end' without a dialog");
                ExpectCount(1, 1);
                open = nullptr;
            } else if (keyword == "item") {
                if (!open || open->controls.empty())
                    Fail("'item' before any control");
                // Items belong to the control read last, so they must follow their combo or list
                // directly.
                ControlTemplate& last = open->controls.back();
                if (last.kind != ControlKind::ComboBox && last.kind != ControlKind::ListBox &&
                    last.kind != ControlKind::CheckListBox)
                    Fail("'item' after a control that holds no list");
                ExpectCount(2, 2);
                last.items.push_back(TextAt(1));
            } else {
                if (!open)
                    Fail("a control outside a dialog");
                open->controls.push_back(ReadControl(keyword));
            }
        }
        // The file ended with a dialog still open; the error carries the number of the last line
        // read.
        if (open)
            Fail("missing 'end' of dialog " + std::to_string(open->id));
        return out;
    }

private:
    // Reads a control line in fixed order: kind, id, x, y, width, height, then an optional
    // caption, then flags and class= in any order.
    ControlTemplate ReadControl(const std::string& keyword)
    {
        ControlTemplate c;
        bool known = false;
        for (const KindName& k : kKinds)
            if (keyword == k.name) {
                c.kind = k.kind;
                known = true;
            }
        if (!known)
            Fail("unknown control kind '" + keyword + "'");
        // Checked before the fields are read, since the token helpers index m_tokens without a
        // range check.
        if (m_tokens.size() < 6)
            Fail("a control needs an id and a rectangle");
        c.id = NumberAt(1);
        // A position may be negative, a size may not.
        c.x = NumberAt(2);
        c.y = NumberAt(3);
        c.cx = SizeAt(4);
        c.cy = SizeAt(5);
        std::size_t i = 6;
        // A quoted text or @number here is the caption; a plain word is already the first flag.
        if (i < m_tokens.size() && m_tokens[i].kind != Token::Word)
            c.caption = TextAt(i++);
        for (; i < m_tokens.size(); ++i) {
            // Also reached by a caption written after a flag, as in `default "Cancel"`: the
            // caption has to follow the rectangle directly.
            if (m_tokens[i].kind != Token::Word)
                Fail("a second caption");
            const std::string& w = m_tokens[i].text;
            if (w.rfind("class=", 0) == 0) {
                if (c.kind != ControlKind::Custom)
                    Fail("a class name for a control that is not custom");
                // Drops the six characters of "class=", so `class=GraphCtrl` gives "GraphCtrl".
                c.className = w.substr(6);
                continue;
            }
            bool flagKnown = false;
            for (const FlagName& f : kFlags)
                if (w == f.name) {
                    c.style |= f.flag;
                    flagKnown = true;
                }
            if (!flagKnown)
                Fail("unknown flag '" + w + "'");
        }
        // Tested after the loop because class= may stand anywhere among the flags; an empty
        // `class=` fails here too.
        if (c.kind == ControlKind::Custom && c.className.empty())
            Fail("a custom control needs class=Name");
        return c;
    }

    // Loads the next line into m_tokens and answers false at the end of the text. True with no
    // tokens means a line without content, not the end.
    bool NextLine()
    {
        m_tokens.clear();
        if (m_pos >= m_text.size())
            return false;
        // Counted before the line is split, so errors from Tokenize name the right line, starting
        // at 1.
        ++m_line;
        std::size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        std::string_view line = m_text.substr(m_pos, end - m_pos);
        // Steps over the newline. After a last line without one this lies past the end of the
        // text, which is why the test above uses >=.
        m_pos = end + 1;
        Tokenize(line);
        return true;
    }

    void Tokenize(std::string_view line)
    {
        std::size_t i = 0;
        // '\r' counts as blank, so scripts with CRLF line ends read the same.
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (i < line.size()) {
            if (blank(line[i])) {
                ++i;
                continue;
            }
            // Starts a comment only where a token could start: a '#' inside a quoted text or a
            // word is kept.
            if (line[i] == '#')
                return;
            Token t;
            if (line[i] == '"') {
                t.kind = Token::Text;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\') {
                        // A backslash as the last character leaves the text open and is reported
                        // as a missing closing quote.
                        if (i >= line.size())
                            break;
                        const char e = line[i++];
                        // 'n' and 't' become newline and tab; any other character stands for
                        // itself, and the next test lets only the quote and the backslash through.
                        c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                        if (e != 'n' && e != 't' && e != '"' && e != '\\')
                            Fail(std::string("unknown escape \\") + e);
                    }
                    t.text.push_back(c);
                }
                if (!closed)
                    Fail("a text without its closing quote");
                // Refuses texts that run into the next token, such as "a"b or "a""b".
                if (i < line.size() && !blank(line[i]))
                    Fail("no space after a text");
            } else {
                const std::size_t start = i;
                while (i < line.size() && !blank(line[i]))
                    ++i;
                t.text = std::string(line.substr(start, i - start));
                // The word holds at least one character, since a blank was ruled out above. A lone
                // '@' fails in ParseNumber as an empty number.
                if (t.text[0] == '@') {
                    t.kind = Token::StringRef;
                    t.number = ParseNumber(t.text.substr(1));
                }
            }
            m_tokens.push_back(std::move(t));
        }
    }

    // Both limits include the keyword. The token named in the second message exists because the
    // size is above `max`.
    void ExpectCount(std::size_t min, std::size_t max)
    {
        if (m_tokens.size() < min)
            Fail("too few fields");
        if (m_tokens.size() > max)
            Fail("unexpected '" + m_tokens[max].text + "'");
    }
    std::string WordAt(std::size_t i)
    {
        if (m_tokens[i].kind != Token::Word)
            Fail("expected a word");
        return m_tokens[i].text;
    }
    // A quoted number is refused: "12" in quotes is a text, not a word.
    int NumberAt(std::size_t i)
    {
        if (m_tokens[i].kind != Token::Word)
            Fail("expected a number");
        return ParseNumber(m_tokens[i].text);
    }
    int SizeAt(std::size_t i)
    {
        const int v = NumberAt(i);
        if (v < 0)
            Fail("a negative size");
        return v;
    }
    // No return is needed after Fail, which is declared [[noreturn]].
    TemplateText TextAt(std::size_t i)
    {
        if (m_tokens[i].kind == Token::Text)
            return TemplateText(m_tokens[i].text);
        if (m_tokens[i].kind == Token::StringRef)
            return TemplateText(StringId{m_tokens[i].number});
        Fail("expected a quoted text or @string-id");
    }
    int ParseNumber(const std::string& s)
    {
        int v = 0;
        const char* first = s.data();
        const char* last = s.data() + s.size();
        const auto [ptr, ec] = std::from_chars(first, last, v);
        // The whole word must be a number within int: "-1" passes, while "12x" and "+5" fail.
        if (s.empty() || ec != std::errc() || ptr != last)
            Fail("bad number '" + s + "'");
        return v;
    }

    // Ends the whole parse, so no templates come back from a script with an error. A message looks
    // like "a.dlg:3: too few fields".
    [[noreturn]] void Fail(const std::string& what)
    {
        throw TextError(m_file + ":" + std::to_string(m_line) + ": " + what);
    }

    std::string_view m_text;
    std::string m_file;
    std::size_t m_pos = 0;
    int m_line = 0;
    std::vector<Token> m_tokens;
};

// The mutex guards both the map and the flag.
struct Registry {
    std::mutex mutex;
    std::map<int, DialogTemplate> templates;
    bool scriptsLoaded = false;
};

Registry& TheRegistry()
{
    // Built on first use, so templates can be registered during static initialisation in any order
    // of source files.
    static Registry r;
    return r;
}

// The built-in scripts, read once on the first look-up; templates registered
// in code before that keep their place (code wins over scripts).
void LoadBuiltInScripts(Registry& r)
{
    // The caller holds the registry's mutex, which is not recursive: nothing called from here may
    // register or look up a template.
    if (r.scriptsLoaded)
        return;
    r.scriptsLoaded = true;
    const QDir dir(QStringLiteral(":/dialogs"));
    // Sorted by name, so the outcome is fixed when two scripts define the same id: try_emplace
    // below keeps the one read first.
    const QStringList files = dir.entryList({QStringLiteral("*.dlg")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw TextError("cannot read the built-in resource " + name.toStdString());
        const QByteArray bytes = file.readAll();
        for (DialogTemplate& t :
             ParseDialogScript(std::string_view(bytes.constData(), bytes.size()), name.toStdString()))
            r.templates.try_emplace(t.id, std::move(t));
    }
}

}  // namespace

void RegisterDialogTemplate(DialogTemplate tmpl)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const int id = tmpl.id;
    // Replaces an entry already there, so code also wins when it registers after the scripts were
    // loaded.
    r.templates.insert_or_assign(id, std::move(tmpl));
}

const DialogTemplate* FindDialogTemplate(int id)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Done under the lock, so two threads making the first look-up cannot both load the scripts.
    // Errors in a script reach the caller as TextError.
    LoadBuiltInScripts(r);
    const auto it = r.templates.find(id);
    // std::map nodes stay put, so the pointer stays valid until the id is
    // registered again.
    return it == r.templates.end() ? nullptr : &it->second;
}

std::vector<DialogTemplate> ParseDialogScript(std::string_view text, const std::string& fileName)
{
    // The templates own their strings, so `text` is needed only during this call.
    return DialogScriptReader(text, fileName).Read();
}

}  // namespace fw
