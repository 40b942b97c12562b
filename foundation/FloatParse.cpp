#include "foundation/FloatParse.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the digits of a number that passed IsDecimalNumber say about it.
struct DecimalForm {
    bool negativeExponent = false;  // for telling underflow from overflow
    bool zeroDigits = true;         // every digit before the exponent is 0
};

// Checks the decimal grammar of the whole of `s` (already trimmed), so that
// std::from_chars, which would also take "inf", "nan" and stop early at
// anything it does not know, only ever sees a number it reads completely.
bool IsDecimalNumber(std::string_view s, DecimalForm& form)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    form = DecimalForm{};
    auto takeDigits = [&] {
        for (; i < n && IsDigit(s[i]); ++i, ++digits)
            if (s[i] != '0')
                form.zeroDigits = false;
    };
    takeDigits();
    if (i < n && s[i] == '.') {
        ++i;
        takeDigits();
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            form.negativeExponent = s[i++] == '-';
        std::size_t expDigits = 0;
        while (i < n && IsDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// What becomes of a number that is not zero but too small for the type.
enum class Underflow {
    ReadAsZero,  // with its sign, as the C library's readers do
    Refuse,      // stored as 0, what was typed would be lost
};

template <class T> bool ParseReal(std::string_view text, T& value, Underflow underflow)
{
    std::string_view s = TrimBlanks(text);
    DecimalForm form;
    if (!IsDecimalNumber(s, form))
        return false;
    const bool negative = s.front() == '-';
    if (form.zeroDigits) {
        // Zero whatever the exponent ("0e-50", "0.000e5").
        value = negative ? -T(0) : T(0);
        return true;
    }
    // from_chars does not take a leading '+'.
    if (s.front() == '+')
        s.remove_prefix(1);
    T result{};
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), result, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large is refused rather than stored as an infinity; too small
        // reads as zero only where the caller allows it.
        if (!form.negativeExponent || underflow == Underflow::Refuse)
            return false;
        result = negative ? -T(0) : T(0);
    } else if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(result)) {
        return false;
    } else if (result == T(0) && underflow == Underflow::Refuse) {
        // Digits that are not all zero never read as zero, whether or not
        // the library reports the underflow.
        return false;
    }
    value = result;
    return true;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool ParseFloatText(std::string_view text, float& value) { return ParseReal(text, value, Underflow::Refuse); }

bool ParseDoubleText(std::string_view text, double& value) { return ParseReal(text, value, Underflow::ReadAsZero); }

bool ParseDegreesText(std::string_view text, double& value)
{
    constexpr std::string_view kDegree = "\xC2\xB0";
    std::string_view s = TrimBlanks(text);
    if (s.ends_with(kDegree))
        s.remove_suffix(kDegree.size());
    return ParseDoubleText(s, value);
}

bool ParseIntText(std::string_view text, int& value)
{
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return false;
    int result = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), result, 10);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return false;
    value = result;
    return true;
}
