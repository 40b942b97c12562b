// The main() of every test program: the C locale for numbers, and a fresh
// scripted user-interface backend before each test, so no test sees the
// answers or the messages of another.
#include <clocale>

#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"

namespace {

class FreshScriptedUi : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { fw::InstallScriptedUi(); }
};

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    testing::InitGoogleTest(&argc, argv);
    fw::InstallScriptedUi();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshScriptedUi);
    return RUN_ALL_TESTS();
}
