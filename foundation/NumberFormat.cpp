#include "foundation/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/core/StringTable.h"
#include "resources/ids/StringsFoundation.h"

namespace {

// The decimal digits of a finite, non-negative value: the shortest digit
// string that reads back as the value (no trailing zeros), and the decimal
// exponent of its first digit.  std::to_chars ignores the locale.
struct ShortestDigits {
    std::string digits;   // empty for zero
    int exponent = 0;
};

ShortestDigits ToShortestDigits(double magnitude)
{
    ShortestDigits out;
    if (magnitude == 0.0)
        return out;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const char* end = res.ptr;
    const char* e = std::find(static_cast<const char*>(buf), end, 'e');
    for (const char* c = buf; c < e; ++c)
        if (*c != '.')
            out.digits.push_back(*c);
    std::from_chars(e + 1 + (e[1] == '+'), end, out.exponent);
    while (out.digits.size() > 1 && out.digits.back() == '0')
        out.digits.pop_back();
    return out;
}

// `n` significant digits of the value, rounded halves away from zero, padded
// with zeros; p is the position of the decimal point (exponent + 1).  Zero
// gives n zeros and p = 1.
std::string RoundDigits(const ShortestDigits& s, int n, int& p)
{
    if (s.digits.empty()) {
        p = 1;
        return std::string(n, '0');
    }
    p = s.exponent + 1;
    std::string d = s.digits;
    if (static_cast<int>(d.size()) > n) {
        const bool up = d[n] >= '5';
        d.resize(n);
        if (up) {
            int i = n - 1;
            while (i >= 0 && d[i] == '9')
                d[i--] = '0';
            if (i >= 0) {
                ++d[i];
            } else {   // 99.9 -> 100: one more integer digit
                d.insert(d.begin(), '1');
                d.pop_back();
                ++p;
            }
        }
    }
    d.resize(n, '0');
    return d;
}

int DigitCount(int v)
{
    return (v > -10 && v < 10) ? 1 : (v > -100 && v < 100) ? 2 : 3;
}

}  // namespace

std::string FormatNumber(double value, int width, int digits)
{
    const bool rightAlign = width > 0;
    const long long w = std::llabs(static_cast<long long>(width));
    bool keepZeros = digits < 0;
    int n = digits < 0 ? -digits : digits;
    if (digits < -1000000 || digits > 1000000)
        n = 1000000;   // no field is that wide; keeps -INT_MIN out
    if (n == 0)
        n = 6;
    if (!std::isfinite(value))
        return std::string(w, '*');

    const bool negative = value < 0;
    const ShortestDigits shortest = ToShortestDigits(std::fabs(value));
    const long long available = w - (negative ? 1 : 0);

    // Each round either returns or lowers n (a round that only drops the
    // forced decimal point turns keep-zeros mode off, which happens once).
    while (n > 0) {
        int p;
        std::string d = RoundDigits(shortest, n, p);
        int L = static_cast<int>(d.find_last_not_of('0') + 1);   // npos + 1 == 0
        if (L == 0) {
            L = 1;
            p = 1;
            d.assign(1, '0');
        }
        if (!keepZeros) {
            d.resize(L);
            n = L;
        }
        auto digitAt = [&](int i) { return i < static_cast<int>(d.size()) ? d[i] : '0'; };
        const bool point = keepZeros || n > p;
        const long long needed = p <= 0 ? n - p + 2 : std::max(p, n) + (point ? 1 : 0);
        const long long spare = available - needed;

        if (spare >= 0 && p >= -4 && p <= 8 && p - L >= -8 && p - L <= 7) {
            std::string out;
            if (rightAlign)
                out.assign(spare, ' ');
            if (negative)
                out += '-';
            if (p <= 0) {
                out += "0.";
                out.append(-p, '0');
                for (int i = 0; i < n; ++i)
                    out += digitAt(i);
            } else {
                for (int i = 0; i < p; ++i)
                    out += digitAt(i);
                if (point)
                    out += '.';
                for (int i = p; i < n; ++i)
                    out += digitAt(i);
            }
            return out;
        }
        if (spare == -1 && keepZeros && n <= p) {
            keepZeros = false;   // only the forced decimal point does not fit
            continue;
        }
        const int x = p - 1;
        const long long pad = available - DigitCount(x) - n - 3;
        if (pad >= 0) {
            std::string out;
            if (rightAlign)
                out.assign(pad, ' ');
            if (negative)
                out += '-';
            out += digitAt(0);
            out += '.';
            for (int i = 1; i < n; ++i)
                out += digitAt(i);
            out += 'e';
            out += x < 0 ? '-' : '+';
            out += std::to_string(std::abs(x));
            return out;
        }
        --n;
    }
    return std::string(w, '*');
}

std::string GetListItem(std::string_view list, int n)
{
    if (n < 0)
        return {};
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t nl = list.find('\n', start);
        if (nl == std::string_view::npos)
            return {};
        start = nl + 1;
    }
    const std::size_t nl = list.find('\n', start);
    return std::string(list.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
}

std::string_view CoordName(int axis, int modelClass, int polar)
{
    // Indexed by 4 x axis + 2 x model class + polar flag.
    static constexpr std::string_view kNames[12] = {
        "x", "r",    "z",    "{gr}",   // "@x"
        "y", "{gq}", "r",    "{gj}",   // "@y"
        "z", "z",    "{gq}", "{gq}",   // "@z"
    };
    if (axis < 0 || axis > 2)
        return {};
    return kNames[4 * axis + 2 * (modelClass != 0) + (polar != 0)];
}

std::string LoadListItem(int stringId, int n) { return GetListItem(fw::LoadString(stringId), n); }

std::string LengthUnitName(int unit) { return LoadListItem(IDS_LENGTH_UNIT_NAMES, unit); }

std::string InParentheses(std::string_view text)
{
    std::string s;
    s.reserve(text.size() + 2);
    s += '(';
    s += text;
    s += ')';
    return s;
}

std::string ExpandCoordNames(std::string_view text, int modelClass, int polar, int unit)
{
    static constexpr std::string_view kTags[4] = {"@x", "@y", "@z", "@m"};
    std::string s(text);
    // Every replacement removes one '@' and the names hold none, so the
    // number of '@' bounds the rounds even for a damaged unit list.
    const auto rounds = std::count(s.begin(), s.end(), '@');
    for (long i = 0; i < rounds; ++i) {
        std::size_t pos = std::string::npos;
        int tag = 0;
        for (; tag < 4; ++tag) {
            pos = s.find(kTags[tag]);
            if (pos != std::string::npos)
                break;
        }
        if (pos == std::string::npos)
            break;
        const std::string replacement = tag == 3 ? LengthUnitName(unit) : std::string(CoordName(tag, modelClass, polar));
        std::size_t start = pos;
        if (pos > 0 && s[pos - 1] == '&' && !replacement.empty() && replacement[0] == '{')
            start = pos - 1;   // a markup group cannot carry a mnemonic
        s = s.substr(0, start) + replacement + s.substr(pos + 2);
    }
    return s;
}
