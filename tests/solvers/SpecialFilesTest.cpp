// A problem whose model, data or results path names a FIFO, a folder or a
// device: every reader of the program refuses it with the file message that
// names the path, and none waits for a writer (the guard below only keeps a
// regression from hanging the run).
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/DataDump.h"
#include "model/ModelDoc.h"
#include "model/ModelDump.h"
#include "platform/core/Errors.h"
#include "platform/core/Progress.h"
#include "shell/ProblemFiles.h"
#include "solvers/ResultsDump.h"
#include "solvers/ScalarSolver.h"
#include "support/TempDir.h"
#include "support/TestUi.h"

namespace {

// Runs `fn` on its own thread; a call that waits for the FIFO's writer is
// released by opening the FIFO for writing, and fails the test.
bool ReturnsWithoutWaiting(const std::string& fifo, std::function<void()> fn)
{
    std::packaged_task<void()> task(std::move(fn));
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned)
        for (int k = 0; k < 2; ++k)
            if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                close(writer);
    worker.join();
    return returned;
}

TEST(SpecialFiles, EveryReaderOfAProblemsFilesRefusesThemWithoutWaiting)
{
    fwtest::TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);

    // Each reader answers the text it reported or threw.
    struct Reader {
        const char* name;
        std::function<std::string(const std::string&)> read;
    } readers[] = {
        {"model document",
         [](const std::string& p) {
             CModelDoc doc;
             doc.SetAutoDelete(false);
             fw::TestUi().Clear();
             EXPECT_FALSE(doc.OnOpenDocument(p));
             const std::vector<std::string> texts = fw::TestUi().Texts();
             return texts.empty() ? std::string() : texts.back();
         }},
        {"data document",
         [](const std::string& p) {
             CDataDoc doc(0);
             doc.SetAutoDelete(false);
             fw::TestUi().Clear();
             EXPECT_FALSE(doc.OnOpenDocument(p));
             const std::vector<std::string> texts = fw::TestUi().Texts();
             return texts.empty() ? std::string() : texts.back();
         }},
        {"problem check of the model header", [](const std::string& p) { return (ReadModelFileHeader(p), std::string()); }},
        {"problem check of the results time", [](const std::string& p) { return (ReadResultsTime(p), std::string()); }},
        {"model dump", [](const std::string& p) { return DumpModelFile(p); }},
        {"data dump", [](const std::string& p) { return DumpDataFile(p); }},
        {"results dump", [](const std::string& p) { return DumpResultsFile(p); }},
        {"solver stage",
         [&dir](const std::string& p) {
             CStageInput input;
             input.solve.m_nType = 0;
             input.solve.m_szModelPath = p;
             input.solve.m_szPathName = dir.File("p.pbm");
             fw::ScriptedProgress progress;
             fw::TestUi().Clear();
             {
                 CScalarSolver stage(input, progress);
                 EXPECT_EQ(stage.Run(), -1);
             }
             const std::vector<std::string> texts = fw::TestUi().Texts();
             return texts.empty() ? std::string() : texts.back();
         }},
    };
    for (const Reader& reader : readers) {
        for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
            SCOPED_TRACE(std::string(reader.name) + " on " + path);
            std::string text;
            EXPECT_TRUE(ReturnsWithoutWaiting(fifo, [&] {
                try {
                    text = reader.read(path);
                } catch (const fw::Exception& e) {
                    text = e.Message();
                }
            }));
            EXPECT_NE(text.find(path), std::string::npos) << "the message does not name the path: " << text;
        }
    }
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
