// The program's UTF-8 text and Qt's strings, converted where a control's text
// crosses into Qt and back.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace fw {

inline QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string FromQ(const QString& s) { return s.toStdString(); }

}  // namespace fw
