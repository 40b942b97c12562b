// The Qt application of the screen tests: on the X server that the test run
// is given (xvfb-run), never offscreen, since these tests look at what the
// server shows.  Made once before the first test, with the C locale for numbers.
#include <QApplication>
#include <QLocale>

#include <clocale>
#include <memory>

#include <gtest/gtest.h>

namespace {

class ScreenEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (QApplication::instance())
            return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        // No session bus: the test's own server has none, and looking for
        // one through the display (to start it) leaves the bus library's
        // buffers behind at exit.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        static int argc = 1;
        static char name[] = "test_screen";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] testing::Environment* const g_screenEnvironment =
    testing::AddGlobalTestEnvironment(new ScreenEnvironment);

}  // namespace
