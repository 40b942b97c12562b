// Collects what Qt would print on standard error (warnings and worse) while
// the object lives:
//
//   QtWarnings warnings;
//   ... drive the widget ...
//   EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
//
// The offscreen platform's notes on what it cannot do are no fault and are
// left out.  One collector at a time; interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

class QtWarnings {
public:
    QtWarnings() : m_previous(qInstallMessageHandler(Collect)) { Current() = this; }
    ~QtWarnings()
    {
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    const QStringList& Texts() const { return m_texts; }
    std::string Joined() const { return m_texts.join(QLatin1Char('\n')).toStdString(); }

private:
    static QtWarnings*& Current()
    {
        static QtWarnings* current = nullptr;
        return current;
    }
    static void Collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("This plugin does not support")))
            return;
        if (QtWarnings* current = Current())
            current->m_texts << text;
    }

    QtMessageHandler m_previous;
    QStringList m_texts;
};
