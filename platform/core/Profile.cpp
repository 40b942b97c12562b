/*
 * Integers are kept as decimal text: WriteInt formats them for WriteString, and GetInt reads them
 * back through HasKey, GetString and ParseInt. MemoryProfile holds the strings in a map and takes
 * its mutex once in each call. Callers get copies, not references into the map.
 */
#include "platform/core/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace fw {

bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // One above INT_MAX may pass here because the sign is applied later: the digits of
        // -2147483648 must get through, while 2147483648 without a minus fails the range test
        // below.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (text[0] == '-')
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

int Profile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    if (!HasKey(section, key))
        return defaultValue;
    int value;
    // In a MemoryProfile, a key that another thread removes after the HasKey test reads as empty
    // text, which ParseInt refuses, so the default is returned.
    return ParseInt(GetString(section, key), value) ? value : defaultValue;
}

void Profile::WriteInt(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

std::string MemoryProfile::GetString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find({section, key});
    return it == m_values.end() ? defaultValue : it->second;
}

void MemoryProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_values[{section, key}] = value;
}

bool MemoryProfile::HasKey(const std::string& section, const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.count({section, key}) != 0;
}

void MemoryProfile::RemoveKey(const std::string& section, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    m_values.erase({section, key});
}

}  // namespace fw
