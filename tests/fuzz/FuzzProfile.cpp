// The settings the program reads back from its profile, which sits in a text
// file the user (or another program) may have edited: the recent-file list,
// the main window's position and the whole numbers.  The input is split at
// line ends into the values.  What is read must write back and read again
// the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/core/Profile.h"
#include "platform/core/RecentFiles.h"
#include "shell/MainApp.h"

namespace {

std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(static_cast<char>(data[i]));
    }
    return lines;
}

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    const std::vector<std::string> lines = Lines(data, size);

    // The window position: four numbers that print and parse back alike.
    int rect[4] = {};
    if (CMainApp::ParseAppPosition(lines[0], rect)) {
        const std::string again = "(" + std::to_string(rect[0]) + "," + std::to_string(rect[1]) + "," +
                                  std::to_string(rect[2]) + "," + std::to_string(rect[3]) + ")";
        int back[4] = {};
        if (!CMainApp::ParseAppPosition(again, back) || back[0] != rect[0] || back[1] != rect[1] ||
            back[2] != rect[2] || back[3] != rect[3])
            Broken("a window position does not parse back");
    }

    // The recent files and a whole number, from the profile's own entries.
    fw::MemoryProfile profile;
    for (std::size_t i = 1; i < lines.size() && i <= 9; ++i)
        profile.WriteString("Recent File List", "File" + std::to_string(i), lines[i]);
    if (lines.size() > 10)
        profile.WriteString("Settings", "SolverThreads", lines[10]);
    (void)profile.GetInt("Settings", "SolverThreads", 0);

    fw::RecentFileList recent(8);
    recent.Load(profile);
    if (recent.Size() > recent.Capacity())
        Broken("more recent files than the list holds");
    for (int i = 0; i < recent.Size(); ++i) {
        if (recent.Get(i).empty())
            Broken("an empty recent file");
        (void)recent.MenuText(i);
    }
    fw::MemoryProfile saved;
    recent.Save(saved);
    fw::RecentFileList again(8);
    again.Load(saved);
    if (again.Paths() != recent.Paths())
        Broken("the recent files do not read back as saved");
    return 0;
}
