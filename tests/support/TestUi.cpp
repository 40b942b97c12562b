/*
 * Tests the backend by pointer cast, so a mismatch installs anew.
 */
#include "support/TestUi.h"

namespace fw {

ScriptedUi& TestUi()
{
    if (auto* ui = dynamic_cast<ScriptedUi*>(&GetUi()))
        return *ui;
    return InstallScriptedUi();
}

}  // namespace fw
