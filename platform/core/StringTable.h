// The string table: every user-visible text by number (resources/strings/*.txt,
// UTF-8), and safe formatting of its two placeholder styles.
//
// Ids are named constants in resources/ids/*.h.  String, dialog, menu and
// command ids are separate kinds: the same number may name a string and a dialog.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace fw {

// The text of string `id`; empty when the table has no such string.
std::string LoadString(int id);
bool HasString(int id);

// Positional formatting: "%1", "%2", ... replaced by args[0], args[1], ...
// "%%" stands for one '%'.  A placeholder without an argument stays as it is.
std::string FormatPositional(std::string_view pattern, const std::vector<std::string>& args);
std::string FormatId(int id, const std::vector<std::string>& args);

// printf-style formatting into a string of any length (no fixed buffers).
std::string FormatPrintf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// One argument of a printf-style pattern that is only known at run time (a
// string-table text): the value keeps its type, so a conversion that does not
// fit its argument is converted instead of read as the wrong type.
class PrintfArg {
public:
    enum Kind { Signed, Unsigned, Real, Text, Pointer };
    template <class T>
        requires std::is_integral_v<T>
    PrintfArg(T v)
        : m_kind(std::is_signed_v<T> ? Signed : Unsigned), m_bytes(sizeof(T)),
          m_int(static_cast<long long>(v)), m_uint(static_cast<unsigned long long>(v))
    {
    }
    template <class T>
        requires std::is_enum_v<T>
    PrintfArg(T v) : PrintfArg(static_cast<std::underlying_type_t<T>>(v))
    {
    }
    PrintfArg(double v) : m_kind(Real), m_real(v) {}
    PrintfArg(float v) : m_kind(Real), m_real(v) {}
    PrintfArg(long double v) : m_kind(Real), m_real(static_cast<double>(v)) {}
    PrintfArg(const char* v) : m_kind(Text), m_text(v ? v : "(null)") {}
    PrintfArg(const std::string& v) : m_kind(Text), m_text(v) {}
    PrintfArg(std::string_view v) : m_kind(Text), m_text(v) {}
    PrintfArg(const void* v) : m_kind(Pointer), m_pointer(v) {}

    Kind GetKind() const { return m_kind; }
    int Bytes() const { return m_bytes; }
    long long AsSigned() const;
    unsigned long long AsUnsigned() const;
    double AsReal() const;
    std::string AsText() const;
    const void* AsPointer() const { return m_pointer; }

private:
    Kind m_kind;
    int m_bytes = 8;
    long long m_int = 0;
    unsigned long long m_uint = 0;
    double m_real = 0;
    std::string m_text;
    const void* m_pointer = nullptr;
};

// printf-style formatting with arguments checked against the pattern: flags,
// width and precision (also '*') and the usual conversions d i u o x X c e E
// f F g G a A s p; %n is ignored; a conversion without an argument stays as
// written; width and precision are capped at 1000.
std::string FormatPrintfArgs(std::string_view pattern, const std::vector<PrintfArg>& args);

// printf-style formatting of a string-table pattern:
//   FormatIdPrintf(IDS_BUILDING_MESH, nodeCount)
template <class... Args>
std::string FormatIdPrintf(int id, const Args&... args)
{
    return FormatPrintfArgs(LoadString(id), std::vector<PrintfArg>{PrintfArg(args)...});
}

// --- the table itself ---

// Parses string-table source text ("id<TAB>text" lines, '#' comments, escapes
// \n \t \\) into `out`.  Malformed lines and repeated ids (the first text
// stays) are described in `problems`.
void ParseStringTable(std::string_view source, std::vector<std::pair<int, std::string>>& out,
                      std::vector<std::string>& problems);
// The problems found in the program's own table (empty when it is clean).
std::vector<std::string> StringTableProblems();
// Replaces the program's table by `source` (tests); an empty view restores
// the built-in table.
void SetStringTableSourceForTesting(std::string_view source);

}  // namespace fw
