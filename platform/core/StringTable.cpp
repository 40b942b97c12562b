/*
 * Turns string ids into text and fills in the placeholders of that text. The table is parsed on
 * the first lookup and kept until a test swaps its source; lookups run under g_tableMutex and
 * return copies, so no reference to the table outlives the lock. FormatId feeds a looked-up
 * pattern to FormatPositional. FormatPrintfArgs walks a printf pattern itself, converts each
 * PrintfArg to the type its conversion needs and hands snprintf one rebuilt spec at a time, so a
 * pattern known only at run time cannot read an argument as the wrong type.
 */
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace fw {

extern const char* const g_stringTableSource;  // resources/StringTableData.cpp (generated)

namespace {

struct Table {
    std::unordered_map<int, std::string> texts;
    std::vector<std::string> problems;
};

std::mutex g_tableMutex;
std::string g_testSource;
bool g_useTestSource = false;
std::unique_ptr<Table> g_table;  // built on first use, rebuilt after a test source change

// A backslash before any other character, or at the very end, is kept as it stands. Both
// characters of an escape are consumed together, so two backslashes followed by n give one
// backslash and an n, not a line break.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[i + 1];
            if (n == 'n' || n == 't' || n == '\\') {
                out.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

// The reference is good only while the lock is held, because SetStringTableSourceForTesting
// destroys the table.
const Table& GetTable()
{
    // Caller holds g_tableMutex.
    if (!g_table) {
        auto table = std::make_unique<Table>();
        std::vector<std::pair<int, std::string>> entries;
        std::string_view source = g_useTestSource ? std::string_view(g_testSource) : std::string_view(g_stringTableSource);
        ParseStringTable(source, entries, table->problems);
        for (auto& [id, text] : entries)
            table->texts.emplace(id, std::move(text));
        // Stored only after parsing has finished, so an exception on the way leaves g_table empty
        // and the next lookup starts over.
        g_table = std::move(table);
    }
    return *g_table;
}

}  // namespace

void ParseStringTable(std::string_view source, std::vector<std::pair<int, std::string>>& out,
                      std::vector<std::string>& problems)
{
    // Remembers the line that first used each id, both to detect a repeat and to name that line in
    // the problem text.
    std::unordered_map<int, int> lineOfId;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < source.size()) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        // Without a final newline `end` is the source size, so `pos` goes one past it and the loop
        // ends. A final newline leaves `pos` equal to the size, so no extra empty line is counted.
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t tab = line.find('\t');
        std::string_view idText = line.substr(0, tab);
        // Nine digits allow at most 999999999, which fits an int, so the atoi below cannot
        // overflow. Signs and spaces are rejected too.
        bool digits = !idText.empty() && idText.size() <= 9 &&
                      std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (tab == std::string_view::npos || !digits) {
            problems.push_back("line " + std::to_string(lineNo) + ": expected <id><TAB><text>: " + std::string(line));
            continue;
        }
        int id = std::atoi(std::string(idText).c_str());
        // Only digits get this far, so this catches zero in any spelling, such as "0" or "000".
        if (id <= 0) {
            problems.push_back("line " + std::to_string(lineNo) + ": id 0 is reserved for silent stops");
            continue;
        }
        auto [it, inserted] = lineOfId.emplace(id, lineNo);
        if (!inserted) {
            problems.push_back("line " + std::to_string(lineNo) + ": id " + std::to_string(id) +
                               " repeats line " + std::to_string(it->second));
            continue;
        }
        // Only the first tab separates, so the text may hold further tabs. It may also be empty.
        out.emplace_back(id, Unescape(line.substr(tab + 1)));
    }
}

std::vector<std::string> StringTableProblems()
{
    std::lock_guard lock(g_tableMutex);
    return GetTable().problems;
}

void SetStringTableSourceForTesting(std::string_view source)
{
    std::lock_guard lock(g_tableMutex);
    g_useTestSource = !source.empty();
    // Copied because parsing waits for the next lookup, when the caller's view may no longer be
    // valid.
    g_testSource = std::string(source);
    g_table.reset();
}

std::string LoadString(int id)
{
    std::lock_guard lock(g_tableMutex);
    const Table& table = GetTable();
    auto it = table.texts.find(id);
    return it == table.texts.end() ? std::string() : it->second;
}

// Tells an entry with empty text from a missing id; LoadString answers an empty string for both.
bool HasString(int id)
{
    std::lock_guard lock(g_tableMutex);
    return GetTable().texts.count(id) != 0;
}

// A single pass over the pattern: inserted arguments are not scanned again, so an argument
// containing "%2" appears literally. "%1 of %2" with the one argument "3" gives "3 of %2".
std::string FormatPositional(std::string_view pattern, const std::vector<std::string>& args)
{
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            char n = pattern[i + 1];
            if (n == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
            // One digit only: "%10" is %1 followed by '0'.
            if (n >= '1' && n <= '9') {
                std::size_t index = static_cast<std::size_t>(n - '1');
                if (index < args.size()) {
                    out += args[index];
                    ++i;
                    continue;
                }
            }
        }
        out.push_back(c);
    }
    return out;
}

std::string FormatId(int id, const std::vector<std::string>& args)
{
    return FormatPositional(LoadString(id), args);
}

std::string FormatPrintf(const char* pattern, ...)
{
    va_list ap;
    va_start(ap, pattern);
    va_list copy;
    va_copy(copy, ap);
    // Measuring uses up a va_list, so it runs on the copy and `ap` stays fresh for the real write.
    // A negative result is a formatting error and leaves the string empty.
    int n = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // One extra byte for the terminating null, trimmed afterwards: "%d" with 123 measures 3,
        // writes into 4 and ends at 3.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), pattern, ap);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(ap);
    return out;
}

// --- typed printf ---

long long PrintfArg::AsSigned() const
{
    switch (m_kind) {
    case Signed: return m_int;
    case Unsigned: return m_uint > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(m_uint);
    // Casting a double outside the target's range is undefined, so NaN becomes 0 and large values
    // saturate. The limit of 9.2e18 lies just below LLONG_MAX (about 9.223e18). Other values lose
    // their fraction: -2.7 gives -2.
    case Real:
        if (std::isnan(m_real))
            return 0;
        if (m_real >= 9.2e18)
            return LLONG_MAX;
        if (m_real <= -9.2e18)
            return LLONG_MIN;
        return static_cast<long long>(m_real);
    // Reads a leading number and ignores the rest: "12abc" gives 12, "abc" gives 0.
    case Text: return std::strtoll(m_text.c_str(), nullptr, 10);
    case Pointer: return static_cast<long long>(reinterpret_cast<std::uintptr_t>(m_pointer));
    }
    return 0;
}

unsigned long long PrintfArg::AsUnsigned() const
{
    switch (m_kind) {
    // An int of -1 has 4 bytes, so the mask leaves 4294967295. Eight-byte values skip the mask,
    // since a shift by 64 would be undefined.
    case Signed:
        // As C does for an int passed to %u or %x: the bits of its own width.
        if (m_bytes < 8)
            return static_cast<unsigned long long>(m_int) & ((1ULL << (8 * m_bytes)) - 1);
        return static_cast<unsigned long long>(m_int);
    case Unsigned: return m_uint;
    case Real:
        if (std::isnan(m_real) || m_real <= 0)
            return 0;
        // Just below 2^64 (about 1.8447e19), so the cast that follows stays in range.
        if (m_real >= 1.8e19)
            return ULLONG_MAX;
        return static_cast<unsigned long long>(m_real);
    case Text: return std::strtoull(m_text.c_str(), nullptr, 10);
    case Pointer: return reinterpret_cast<std::uintptr_t>(m_pointer);
    }
    return 0;
}

double PrintfArg::AsReal() const
{
    switch (m_kind) {
    case Signed: return static_cast<double>(m_int);
    case Unsigned: return static_cast<double>(m_uint);
    case Real: return m_real;
    case Text: return std::strtod(m_text.c_str(), nullptr);
    case Pointer: return 0;
    }
    return 0;
}

std::string PrintfArg::AsText() const
{
    switch (m_kind) {
    case Signed: return std::to_string(m_int);
    case Unsigned: return std::to_string(m_uint);
    // %g keeps six significant digits: 1234567.0 becomes "1.23457e+06".
    case Real: return FormatPrintf("%g", m_real);
    case Text: return m_text;
    case Pointer: return FormatPrintf("%p", m_pointer);
    }
    return {};
}

namespace {

constexpr int kMaxWidth = 1000;

// snprintf of one conversion whose spec we built ourselves from checked parts.
template <class T> std::string FormatOne(const std::string& spec, T value)
{
    // The first pass only measures, the second writes. T must match the conversion in `spec`
    // exactly, because snprintf cannot check it.
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

// Each conversion is parsed into flags, width, precision and length, then rebuilt. "%5.2f" with
// the integer 3 goes through AsReal and prints " 3.00".
std::string FormatPrintfArgs(std::string_view pattern, const std::vector<PrintfArg>& args)
{
    std::string out;
    out.reserve(pattern.size() + 16);
    // Shared by '*' and the values, in pattern order: "%*d" with 6 and 42 takes 6 as the width,
    // then prints 42 in six columns.
    std::size_t next = 0;  // next argument
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        // Keeps the position of the '%', so a conversion that cannot be carried out can be copied
        // to the output as written.
        std::size_t start = i++;
        if (i < pattern.size() && pattern[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // flags
        std::string flags;
        while (i < pattern.size() && std::string_view("-+ #0").find(pattern[i]) != std::string_view::npos)
            flags.push_back(pattern[i++]);
        // Reads a width or precision: digits or '*' (an int argument).
        bool missing = false;
        // Capping after each digit keeps value * 10 from overflowing however many digits follow. A
        // '*' value may stay negative, down to -1000, because the sign of a width has a meaning
        // further down.
        auto readNumber = [&](int& value, bool& present) {
            if (i < pattern.size() && pattern[i] == '*') {
                ++i;
                present = true;
                if (next < args.size())
                    value = static_cast<int>(std::clamp(args[next++].AsSigned(), -1LL * kMaxWidth, 1LL * kMaxWidth));
                else
                    missing = true;
                return;
            }
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
                present = true;
                value = std::min(value * 10 + (pattern[i] - '0'), kMaxWidth);
                ++i;
            }
        };
        int width = 0, precision = 0;
        bool hasWidth = false, hasPrecision = false;
        readNumber(width, hasWidth);
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            // Set before any digit is read, since a lone dot means precision 0: "%.f" prints no
            // decimals.
            hasPrecision = true;
            readNumber(precision, hasPrecision);
        }
        // length modifiers: accepted and replaced by our own
        std::string length;
        while (i < pattern.size() && std::string_view("hlLqjzt").find(pattern[i]) != std::string_view::npos)
            length.push_back(pattern[i++]);
        if (i >= pattern.size()) {
            out.append(pattern.substr(start));
            break;
        }
        char conv = pattern[i++];
        std::string_view written = pattern.substr(start, i - start);
        if (conv == 'n')
            continue;  // never writes through an argument
        if (std::string_view("diuoxXcsfFeEgGaAp").find(conv) == std::string_view::npos) {
            out.append(written);  // not a conversion: keep the text
            continue;
        }
        // Text stays visible when arguments run out: "%d and %d" with only 7 gives "7 and %d".
        if (missing || next >= args.size()) {
            out.append(written);
            continue;
        }
        const PrintfArg& arg = args[next++];
        if (hasWidth && width < 0) {  // a negative '*' width means left-justified
            flags.push_back('-');
            width = -width;
        }
        // Keep only the flags that are defined for this conversion, so the spec
        // we hand to snprintf never has undefined behaviour.
        std::string_view allowed = std::string_view("scp").find(conv) != std::string_view::npos ? "-"
                                   : std::string_view("diu").find(conv) != std::string_view::npos ? "-+ 0"
                                                                                                   : "-+ #0";
        // Repeated flags collapse to one, so "%--5d" is rebuilt as "%-5d", and '#' is dropped for
        // %s, where C leaves it undefined.
        std::string kept;
        for (char f : flags)
            if (allowed.find(f) != std::string_view::npos && kept.find(f) == std::string::npos)
                kept.push_back(f);
        // C does not define a precision for %c or %p.
        if (conv == 'c' || conv == 'p')
            hasPrecision = false;
        std::string spec = "%" + kept;
        if (hasWidth)
            spec += std::to_string(width);
        if (hasPrecision) {
            spec += '.';
            spec += std::to_string(std::max(precision, 0));
        }
        switch (conv) {
        case 'd':
        case 'i': {
            // The value always travels as long long with our own "ll", so the written length only
            // narrows it: "%hhd" with 300 gives 44. Without a length, reals, texts and pointers
            // are limited to the int range, so 3e9 prints 2147483647, while integer arguments keep
            // their full value.
            long long v = arg.AsSigned();
            if (length == "hh")
                v = static_cast<signed char>(v);
            else if (length == "h")
                v = static_cast<short>(v);
            else if (length.empty() && arg.GetKind() != PrintfArg::Signed && arg.GetKind() != PrintfArg::Unsigned)
                v = std::clamp(v, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX));
            out += FormatOne(spec + "lld", v);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            // AsUnsigned has already cut a negative value to its own width: an int of -1 prints
            // ffffffff with "%x" and ff with "%hhx".
            unsigned long long v = arg.AsUnsigned();
            if (length == "hh")
                v &= 0xFFu;
            else if (length == "h")
                v &= 0xFFFFu;
            out += FormatOne(spec + "ll" + conv, v);
            break;
        }
        case 'c': {
            // A text gives its first byte, or a space when empty. Other kinds are reduced to their
            // low byte, so 321 gives 65.
            int v = arg.GetKind() == PrintfArg::Text ? (arg.AsText().empty() ? ' ' : arg.AsText()[0])
                                                     : static_cast<int>(static_cast<unsigned char>(arg.AsSigned()));
            out += FormatOne(spec + "c", v);
            break;
        }
        case 's': {
            // The local string keeps the characters alive while snprintf reads them. A precision
            // cuts it: "%.3s" of "mesh" gives "mes".
            std::string text = arg.AsText();
            out += FormatOne(spec + "s", text.c_str());
            break;
        }
        case 'p':
            out += FormatOne(spec + "p", arg.AsPointer());
            break;
        // No length is added, because AsReal gives a double and a written 'L' would make snprintf
        // expect a long double.
        default:  // floating conversions
            out += FormatOne(spec + conv, arg.AsReal());
            break;
        }
    }
    return out;
}

}  // namespace fw
