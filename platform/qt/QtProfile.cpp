// The profile kept by QSettings.
#include "platform/qt/QtProfile.h"

namespace fw {

namespace {

// QSettings reads the slash as a group separator, so section "View" and key "Zoom" become
// "View/Zoom", kept as Zoom under [View]. Reads and writes must build the name here alike, or
// stored values would not be found again.
QString KeyOf(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

}  // namespace

QtProfile::QtProfile(const std::string& organisation, const std::string& application)
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QString::fromStdString(organisation),
                                             QString::fromStdString(application)))
{
}

QtProfile::QtProfile(const std::string& iniFile)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(iniFile), QSettings::IniFormat))
{
}

std::string QtProfile::GetString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    const QVariant v = m_settings->value(KeyOf(section, key));
    // An invalid variant means the key is missing; a key stored with an empty text is valid and
    // gives that empty text, not the default.
    if (!v.isValid())
        return defaultValue;
    // An INI value with unquoted commas (written by hand) reads as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(',')).toStdString();
    return v.toString().toStdString();
}

void QtProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    m_settings->setValue(KeyOf(section, key), QString::fromStdString(value));
}

bool QtProfile::HasKey(const std::string& section, const std::string& key) const
{
    return m_settings->contains(KeyOf(section, key));
}

void QtProfile::RemoveKey(const std::string& section, const std::string& key)
{
    // QSettings also removes settings nested below this name.
    m_settings->remove(KeyOf(section, key));
}

// setValue changes memory first and QSettings writes the file later; sync writes it now and reads
// in changes made by others.
void QtProfile::Flush() { m_settings->sync(); }

QByteArray QtProfile::GetBytes(const std::string& section, const std::string& key) const
{
    // A missing key gives an empty array, the same as a stored empty one; HasKey tells them apart.
    return m_settings->value(KeyOf(section, key)).toByteArray();
}

void QtProfile::WriteBytes(const std::string& section, const std::string& key, const QByteArray& value)
{
    m_settings->setValue(KeyOf(section, key), value);
}

}  // namespace fw
