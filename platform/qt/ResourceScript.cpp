// Reading the menu, accelerator and toolbar scripts.
#include "platform/qt/ResourceScript.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <mutex>

#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"

namespace fw {

namespace {

// Nesting deeper than this is a mistake in a script, not a menu.
constexpr int kMaxMenuDepth = 8;

// A one-pass reader over the script text: NextLine picks the line, and Word, Number and Rest take
// pieces from it from left to right, moving m_col. Nothing is ever put back, so each block reader
// consumes its own "end" line before it returns. Any mistake throws through Fail, and the partly
// built result is lost.
class ScriptReader {
public:
    // The text is only viewed, not copied, so it must outlive the reader; the file name is copied
    // for the error messages.
    ScriptReader(std::string_view text, const std::string& fileName) : m_text(text), m_file(fileName) {}

    // Does not compare ids: two menus with the same id both land in the result, and the clash
    // shows only when Merge takes them in.
    ResourceScript Read()
    {
        ResourceScript script;
        while (NextLine()) {
            const std::string keyword = Word();
            if (keyword == "menu") {
                MenuResource menu;
                menu.id = Number();
                ExpectEndOfLine();
                menu.popups = ReadMenuBlock(0, true);
                script.menus.push_back(std::move(menu));
            } else if (keyword == "accelerators") {
                AcceleratorResource acc;
                acc.id = Number();
                ExpectEndOfLine();
                ReadAccelerators(acc);
                script.accelerators.push_back(std::move(acc));
            } else if (keyword == "toolbar") {
                ToolbarResource bar;
                bar.id = Number();
                ExpectEndOfLine();
                ReadToolbar(bar);
                script.toolbars.push_back(std::move(bar));
            } else {
                Fail("expected menu, accelerators or toolbar, found '" + keyword + "'");
            }
        }
        return script;
    }

private:
    // Calls itself for every popup; the inner call stops at the popup's own "end", so the outer
    // loop goes on with the line after it.
    std::vector<MenuEntry> ReadMenuBlock(int depth, bool topLevel)
    {
        // The menu bar is depth 0, so eight popups may nest inside each other; the ninth asks for
        // depth 9 and fails before any of its lines are read.
        if (depth > kMaxMenuDepth)
            Fail("menus nest too deeply");
        std::vector<MenuEntry> entries;
        while (NextLine()) {
            const std::string keyword = Word();
            if (keyword == "end") {
                ExpectEndOfLine();
                return entries;
            }
            MenuEntry entry;
            if (keyword == "popup") {
                entry.kind = MenuEntry::Popup;
                // Rest takes the whole remaining line, so a '#' here belongs to the text and does
                // not start a comment.
                entry.text = Rest();
                if (entry.text.empty())
                    Fail("a popup needs a text");
                entry.children = ReadMenuBlock(depth + 1, false);
            } else if (topLevel) {
                // Tested after "end" and "popup", which are the keywords a menu bar accepts; an
                // item or separator is still fine one level down.
                Fail("a menu bar holds popups only");
            } else if (keyword == "item") {
                entry.kind = MenuEntry::Item;
                entry.id = Number();
                entry.text = Rest();
                if (entry.text.empty())
                    Fail("an item needs a text");
            } else if (keyword == "separator") {
                entry.kind = MenuEntry::Separator;
                ExpectEndOfLine();
            } else {
                Fail("expected popup, item, separator or end, found '" + keyword + "'");
            }
            entries.push_back(std::move(entry));
        }
        // Reached when the text runs out inside a block. Fail does not return, so no value is
        // needed here.
        Fail("missing 'end'");
    }

    void ReadAccelerators(AcceleratorResource& acc)
    {
        while (NextLine()) {
            const std::string keyword = Word();
            if (keyword == "end") {
                ExpectEndOfLine();
                return;
            }
            if (keyword != "key")
                Fail("expected key or end, found '" + keyword + "'");
            AcceleratorEntry entry;
            entry.id = Number();
            // The keys stay as written; they are not checked here beyond being present.
            entry.keys = Rest();
            if (entry.keys.empty())
                Fail("a key needs its keys");
            acc.keys.push_back(std::move(entry));
        }
        Fail("missing 'end'");
    }

    void ReadToolbar(ToolbarResource& bar)
    {
        while (NextLine()) {
            const std::string keyword = Word();
            ToolbarEntry entry;
            if (keyword == "end") {
                ExpectEndOfLine();
                return;
            } else if (keyword == "button") {
                entry.kind = ToolbarEntry::Button;
                entry.id = Number();
            } else if (keyword == "separator") {
                entry.kind = ToolbarEntry::Separator;
            } else if (keyword == "control") {
                entry.kind = ToolbarEntry::Control;
                entry.id = Number();
                entry.width = Number();
                if (entry.width <= 0 || entry.width > 2000)
                    Fail("a control's width must be 1 to 2000 pixels");
            } else {
                Fail("expected button, separator, control or end, found '" + keyword + "'");
            }
            // Shared by all three entry kinds, as "end" has already returned: "control 5 120"
            // passes, while "button 5 120" fails on the 120.
            ExpectEndOfLine();
            bar.entries.push_back(entry);
        }
        Fail("missing 'end'");
    }

    // Moves to the next line that holds something; false at the end of the text.
    bool NextLine()
    {
        while (m_pos < m_text.size()) {
            // Without a further '\n', find gives npos, and min turns that into the end of the
            // text, so a last line without a line break is still read.
            const std::size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
            m_line = m_text.substr(m_pos, end - m_pos);
            if (!m_line.empty() && m_line.back() == '\r')
                m_line.remove_suffix(1);
            // May go one past the end of the text after the last line; the loop test stops before
            // that position is used.
            m_pos = end + 1;
            // Blank and comment lines count too, so errors give the line number an editor shows.
            ++m_lineNo;
            m_col = 0;
            SkipBlanks();
            if (m_col < m_line.size() && m_line[m_col] != '#')
                return true;
        }
        return false;
    }

    void SkipBlanks()
    {
        while (m_col < m_line.size() && (m_line[m_col] == ' ' || m_line[m_col] == '\t'))
            ++m_col;
    }

    // Gives an empty string at the end of the line. Only blanks end a word: "end #x" gives "end",
    // but "end#x" is one word and no known keyword.
    std::string Word()
    {
        SkipBlanks();
        const std::size_t start = m_col;
        while (m_col < m_line.size() && m_line[m_col] != ' ' && m_line[m_col] != '\t')
            ++m_col;
        return std::string(m_line.substr(start, m_col - start));
    }

    int Number()
    {
        const std::string word = Word();
        int value = 0;
        const char* first = word.data();
        const char* last = word.data() + word.size();
        auto [ptr, ec] = std::from_chars(first, last, value);
        // The whole word must be a decimal number that fits an int: "12a" stops before the last
        // character, an overflow sets ec, and "-1" parses but is refused as negative. Zero is
        // accepted.
        if (word.empty() || ec != std::errc() || ptr != last || value < 0)
            Fail("expected a number, found '" + word + "'");
        return value;
    }

    // The rest of the line with its escapes (\t, \\) resolved, blanks trimmed.
    std::string Rest()
    {
        SkipBlanks();
        std::string_view raw = m_line.substr(m_col);
        // Trimmed before the escapes are resolved, so a tab written as \t at the very end is kept.
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
            raw.remove_suffix(1);
        m_col = m_line.size();
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A backslash before any other character, or at the very end, is copied as it stands.
            // Pairs are taken from the left, so \\t gives a backslash and a 't', not a tab.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char next = raw[i + 1];
                if (next == 't') {
                    out += '\t';
                    ++i;
                    continue;
                }
                if (next == '\\') {
                    out += '\\';
                    ++i;
                    continue;
                }
            }
            out += raw[i];
        }
        return out;
    }

    // A comment may follow the last value, provided a blank separates it from that value.
    void ExpectEndOfLine()
    {
        SkipBlanks();
        if (m_col < m_line.size() && m_line[m_col] != '#')
            Fail("unexpected text at the end of the line");
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw TextError(FormatPrintf("%s, line %d: %s", m_file.c_str(), m_lineNo, what.c_str()));
    }

    std::string_view m_text;
    std::string m_file;
    std::size_t m_pos = 0;
    // A view into m_text, without the line break.
    std::string_view m_line;
    std::size_t m_col = 0;
    // Counts from 1 once NextLine has run.
    int m_lineNo = 0;
};

// The pointer aims into the list, so it goes stale when the list grows or is destroyed.
template <class T> const T* FindById(const std::vector<T>& list, int id)
{
    for (const T& r : list)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Entries move over one at a time, so a duplicate inside `from` is caught as well as one between
// the lists. On a throw, those already moved stay in `into`.
template <class T> void MergeList(std::vector<T>& into, std::vector<T>& from, const char* kind)
{
    for (T& r : from) {
        if (FindById(into, r.id))
            throw TextError(FormatPrintf("%s %d is defined twice", kind, r.id));
        into.push_back(std::move(r));
    }
}

}  // namespace

const MenuResource* ResourceScript::FindMenu(int id) const { return FindById(menus, id); }
const AcceleratorResource* ResourceScript::FindAccelerators(int id) const { return FindById(accelerators, id); }
const ToolbarResource* ResourceScript::FindToolbar(int id) const { return FindById(toolbars, id); }

// Takes its argument by value so the entries can be moved out. It is not all or nothing: a clash
// among the toolbars leaves the menus and accelerators merged.
void ResourceScript::Merge(ResourceScript other)
{
    MergeList(menus, other.menus, "menu");
    MergeList(accelerators, other.accelerators, "accelerator table");
    MergeList(toolbars, other.toolbars, "toolbar");
}

ResourceScript ParseResourceScript(std::string_view text, const std::string& fileName)
{
    return ScriptReader(text, fileName).Read();
}

// For "Open\tCtrl+O" this gives "Open"; without a tab, find gives npos and substr returns the
// whole text.
std::string MenuItemLabel(const std::string& text) { return text.substr(0, text.find('\t')); }

// Splits at the first tab only, so any later tab stays in the result.
std::string MenuItemAccelerator(const std::string& text)
{
    const std::size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Loaded on the first call; call_once makes other threads wait until it is done. If loading
// throws, the flag stays unset and the next call tries again.
const ResourceScript& BuiltInResources()
{
    static std::once_flag once;
    static ResourceScript script;
    std::call_once(once, [] {
        // Collected in a local first, so a failure halfway leaves nothing in the shared script for
        // the next try to clash with.
        ResourceScript all;
        const QDir dir(QStringLiteral(":/menus"));
        // Sorted by name, so files merge in a fixed order and a duplicate id is always reported
        // from the same file pair.
        const QStringList files = dir.entryList({QStringLiteral("*.menu")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                throw TextError("cannot read the built-in resource " + name.toStdString());
            const QByteArray bytes = file.readAll();
            // The view into `bytes` is needed only during the parse, since the result holds its
            // own strings.
            all.Merge(ParseResourceScript(std::string_view(bytes.constData(), bytes.size()), name.toStdString()));
        }
        script = std::move(all);
    });
    return script;
}

}  // namespace fw
