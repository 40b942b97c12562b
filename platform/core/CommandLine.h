// Command-line parsing: flags ("-name", or "/name" when that is no existing
// path) and file arguments, with a hook per argument so the program can add
// its own flags (the batch "solve" flag), and wildcard expansion of file
// patterns.
#pragma once

#include <string>
#include <vector>

namespace fw {

class CommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing };

    virtual ~CommandLineInfo() = default;

    // One argument: `param` is the flag without its leading '-' or '/' when
    // `isFlag`.  The default records the standard switches: "nologo" (no
    // splash), "p" (print the file), "pt" (print to: printer, driver, port
    // follow); the last file argument becomes the file to open.
    virtual void ParseParam(const std::string& param, bool isFlag, bool isLast);

    ShellCommand shellCommand = FileNew;
    bool showSplash = true;
    std::string fileName;
    std::vector<std::string> printTo;  // printer, driver, port (from "pt")

private:
    enum Pending { None, PrintToArgs };
    Pending m_pending = None;
};

// Calls info.ParseParam for argv[1..argc-1].
void ParseCommandLine(int argc, const char* const* argv, CommandLineInfo& info);
void ParseCommandLine(const std::vector<std::string>& args, CommandLineInfo& info);

// Every existing file that matches `pattern` ('*', '?' and '[...]' in the
// last component only), as absolute paths in the order the folder lists
// them; nothing when none matches.  No other expansion happens (no '~', no
// variables, no commands).
std::vector<std::string> ExpandFilePattern(const std::string& pattern);

}  // namespace fw
