// The Qt application of the user-interface tests (offscreen platform).
#include "support/QtAppEnvironment.h"

namespace {

[[maybe_unused]] testing::Environment* const g_qtEnvironment =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment("offscreen", "test_ui"));

}  // namespace
