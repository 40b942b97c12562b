// The profile on Qt: QSettings in INI format, under the user's configuration
// folder as <organisation>/<application>.ini ("Kolvane"/"Vellumet"), or in a
// given file (tests).  Keys are "section/key".
#pragma once

#include <QSettings>

#include <memory>
#include <string>

#include "platform/core/Profile.h"

namespace fw {

class QtProfile : public Profile {
public:
    QtProfile(const std::string& organisation, const std::string& application);
    explicit QtProfile(const std::string& iniFile);

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue = {}) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& section, const std::string& key) const override;
    void RemoveKey(const std::string& section, const std::string& key) override;
    void Flush() override;

    // Binary blobs (the toolbar state), stored as they are.
    QByteArray GetBytes(const std::string& section, const std::string& key) const;
    void WriteBytes(const std::string& section, const std::string& key, const QByteArray& value);

    QString FileName() const { return m_settings->fileName(); }

private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace fw
