/*
 * Turns program arguments into the fields of a CommandLineInfo, and expands file patterns into
 * absolute paths. The argv form copies its arguments into a vector and calls the vector form,
 * which sorts each one into flag or file and passes it to the virtual ParseParam. ParseParam keeps
 * state between calls in m_pending, so arguments must arrive in command-line order.
 * ExpandFilePattern stands apart and shares no state with the parser.
 */
#include "platform/core/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/AsciiCase.h"

namespace fw {

namespace {

// "/name" is a flag unless it names something that exists or has another
// '/' (then it is an absolute path).
bool IsSlashFlag(const std::string& arg)
{
    if (arg.size() < 2 || arg[0] != '/' || arg.find('/', 1) != std::string::npos)
        return false;
    struct stat st {};
    // With no file of that name, "/pt" is a flag; "/x/a.pbm" was already ruled out by its second
    // slash.
    return stat(arg.c_str(), &st) != 0;
}

std::string AbsoluteFolder(const std::string& folder)
{
    char buffer[PATH_MAX];
    if (realpath(folder.c_str(), buffer))
        return buffer;
    return folder;
}

}  // namespace

void CommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool isLast)
{
    (void)isLast;
    // "pt" takes the file, then the printer, driver and port.
    if (m_pending == PrintToArgs && !isFlag && !fileName.empty() && printTo.size() < 3) {
        // In "-pt a.pbm P D R" fileName is still empty at a.pbm, so that becomes the file; P, D
        // and R then land here, and the third ends the wait.
        printTo.push_back(param);
        if (printTo.size() == 3)
            m_pending = None;
        return;
    }
    if (isFlag) {
        // A flag cuts an unfinished printer list short; plain arguments after it are files again,
        // unless it is another "pt".
        m_pending = None;
        if (EqualsIgnoringAsciiCase(param, "nologo")) {
            showSplash = false;
        } else if (EqualsIgnoringAsciiCase(param, "p")) {
            shellCommand = FilePrint;
        } else if (EqualsIgnoringAsciiCase(param, "pt")) {
            shellCommand = FilePrintTo;
            printTo.clear();
            m_pending = PrintToArgs;
        }
        return;
    }
    fileName = param;
    // Only the default gives way, so "-p a.pbm" and "a.pbm -p" both end as FilePrint.
    if (shellCommand == FileNew)
        shellCommand = FileOpen;
}

void ParseCommandLine(const std::vector<std::string>& args, CommandLineInfo& info)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool last = i + 1 == args.size();
        // A lone "-" is too short for a flag and is passed on as a file name.
        if (arg.size() > 1 && arg[0] == '-')
            info.ParseParam(arg.substr(1), true, last);
        else if (IsSlashFlag(arg))
            info.ParseParam(arg.substr(1), true, last);
        else
            info.ParseParam(arg, false, last);
    }
}

void ParseCommandLine(int argc, const char* const* argv, CommandLineInfo& info)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    ParseCommandLine(args, info);
}

std::vector<std::string> ExpandFilePattern(const std::string& pattern)
{
    std::vector<std::string> out;
    if (pattern.empty())
        return out;
    std::size_t slash = pattern.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
    std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::string base = AbsoluteFolder(folder);
    if (!base.empty() && base.back() != '/')
        base += '/';
    if (name.find_first_of("*?[") == std::string::npos) {
        struct stat st {};
        if (stat(pattern.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.push_back(base + name);
        return out;
    }
    struct DirCloser {
        void operator()(DIR* d) const { closedir(d); }
    };
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return out;
    // Bounded: a folder has finitely many entries; readdir ends.
    while (dirent* entry = readdir(dir.get())) {
        std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        // FNM_PERIOD keeps wildcards from matching a leading dot: "*" skips ".a", while ".*" finds
        // it.
        if (fnmatch(name.c_str(), entryName.c_str(), FNM_PERIOD) != 0)
            continue;
        std::string full = base + entryName;
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file is listed, under the link's own
        // name.
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.push_back(full);
    }
    return out;
}

}  // namespace fw
