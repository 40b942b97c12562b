// The Qt application of the screen tests: on the X server that the test run
// is given (xvfb-run), never offscreen, since these tests look at what the
// server shows.
#include "support/QtAppEnvironment.h"

namespace {

// No session bus: the test's own server has none, and looking for one
// through the display (to start it) leaves the bus library's buffers behind
// at exit.
[[maybe_unused]] testing::Environment* const g_screenEnvironment = testing::AddGlobalTestEnvironment(
    new QtAppEnvironment("xcb", "test_screen", {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}));

}  // namespace
