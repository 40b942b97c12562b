// The scripted user-interface backend that the test main() installs afresh
// before every test:
//
//   fw::TestUi().PushAnswer(fw::AnswerNo);
//   ...
//   EXPECT_EQ(fw::TestUi().Texts().size(), 1u);
#pragma once

#include "platform/core/ScriptedUi.h"

namespace fw {

// The current backend as a ScriptedUi; installs one when another is current.
ScriptedUi& TestUi();

}  // namespace fw
