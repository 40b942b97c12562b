// Settings that outlive the program: strings and integers by section and key.
//
// The Qt backend keeps them with QSettings in INI format under the user's
// configuration folder (organisation "Kolvane", application "Vellumet");
// tests and batch runs use MemoryProfile.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace fw {

class Profile {
public:
    virtual ~Profile() = default;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue = {}) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    // A stored value that is not a whole number in the C locale gives the default.
    virtual int GetInt(const std::string& section, const std::string& key, int defaultValue = 0) const;
    virtual void WriteInt(const std::string& section, const std::string& key, int value);
    virtual bool HasKey(const std::string& section, const std::string& key) const = 0;
    virtual void RemoveKey(const std::string& section, const std::string& key) = 0;
    // Puts pending changes on disk (no-op for backends that write at once).
    virtual void Flush() {}
};

// Settings held in memory.
class MemoryProfile : public Profile {
public:
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue = {}) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& section, const std::string& key) const override;
    void RemoveKey(const std::string& section, const std::string& key) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

// Parses a whole decimal int in the C locale (optional sign, no spaces, no
// overflow); false otherwise.
bool ParseInt(const std::string& text, int& value);

}  // namespace fw
