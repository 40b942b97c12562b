// The Qt application of a test program that shows widgets: made once before
// the first test on the given platform, with the C locale for numbers.
//
//   [[maybe_unused]] testing::Environment* const g_env =
//       testing::AddGlobalTestEnvironment(new QtAppEnvironment("offscreen", "test_ui"));
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QLocale>

#include <clocale>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

class QtAppEnvironment : public testing::Environment {
public:
    // `platform`: the Qt platform plugin; `extraEnv`: variables set before
    // the application is made.
    QtAppEnvironment(const char* platform, const char* name,
                     std::vector<std::pair<const char*, const char*>> extraEnv = {})
        : m_platform(platform), m_name(name), m_env(std::move(extraEnv))
    {
    }

    void SetUp() override
    {
        if (QApplication::instance())
            return;
        qputenv("QT_QPA_PLATFORM", m_platform);
        for (const auto& [key, value] : m_env)
            qputenv(key, value);
        m_argv[0] = m_name.data();
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override { m_app.reset(); }

private:
    QByteArray m_platform;
    QByteArray m_name;
    std::vector<std::pair<const char*, const char*>> m_env;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_app;
};
