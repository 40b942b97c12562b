// Comparisons that ignore the case of ASCII letters only: flags, file
// extensions and file names, whatever locale the process runs in.
#pragma once

#include <cstddef>
#include <string_view>

namespace fw {

constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view tail)
{
    return tail.size() <= text.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace fw
