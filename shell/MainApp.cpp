// The application object: start-up, command line, batch road, Batch Solve.
#include "shell/MainApp.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/AsciiCase.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/Profile.h"
#include "platform/core/Progress.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "data/DataDoc.h"
#include "model/ModelDoc.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemDocuments.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"

namespace {

CMainApp::ProblemSolver& SolverSeam()
{
    static CMainApp::ProblemSolver solver;
    return solver;
}

const char* const kSettings = "Settings";

// The data templates in registration order: resource id, document kind,
// problem type (its table slot).
struct DataTemplateRow {
    int resourceId;
    const char* documentKind;
    int problemType;
};
constexpr DataTemplateRow kDataTemplates[] = {
    {131, "CDataDocES", 0}, {132, "CDataDocMS", 1}, {133, "CDataDocHT", 2},
    {134, "CDataDocCF", 5}, {136, "CDataDocSA", 4}, {135, "CDataDocHE", 6},
};

}  // namespace

// --- command line -----------------------------------------------------------

namespace {

// The name of a flag argument without its leading "-", "--" or "/" (a "/"
// argument is a flag only when it is no existing path, as the framework's
// parsing decides); empty for a file argument.
std::string FlagName(const std::string& arg)
{
    if (arg.size() > 1 && arg[0] == '-')
        return arg.substr(arg.size() > 2 && arg[1] == '-' ? 2 : 1);
    if (arg.size() > 1 && arg[0] == '/' && arg.find('/', 1) == std::string::npos) {
        struct stat st {};
        if (::stat(arg.c_str(), &st) != 0)
            return arg.substr(1);
    }
    return {};
}

}  // namespace

bool IsSolveFlag(const std::string& arg)
{
    return fw::EqualsIgnoringAsciiCase(FlagName(arg), fw::LoadString(IDS_SOLVE_FLAG));
}

StartMode ChooseStartMode(const std::vector<std::string>& args, bool hasDisplay)
{
    bool batch = false;
    for (const std::string& arg : args) {
        const std::string flag = FlagName(arg);
        if (flag == "h" || flag == "?" || fw::EqualsIgnoringAsciiCase(flag, "help"))
            return StartMode::Help;
        batch = batch || IsSolveFlag(arg);
    }
    if (batch)
        return StartMode::Batch;
    return hasDisplay ? StartMode::Desktop : StartMode::NeedsDisplay;
}

std::string UsageText() { return fw::LoadString(IDS_USAGE); }

std::string NeedsDisplayText() { return fw::LoadString(IDS_NEEDS_DISPLAY); }

void CSolveCommandLineInfo::ParseParam(const std::string& rawParam, bool isFlag, bool isLast)
{
    // "--solve" arrives here as "-solve": a second dash changes nothing.
    const std::string param = isFlag && rawParam.size() > 1 && rawParam[0] == '-' ? rawParam.substr(1) : rawParam;
    if (isFlag) {
        if (fw::EqualsIgnoringAsciiCase(param, fw::LoadString(IDS_SOLVE_FLAG)))
            m_bBatch = true;
        else if (fw::EqualsIgnoringAsciiCase(param, "embedding") || fw::EqualsIgnoringAsciiCase(param, "automation")) {
            m_bEmbedded = true;
            showSplash = false;
        }
        // "regserver", "unregister", "unregserver", "dde": no counterpart
        // here; the framework's parsing below ignores them too.
    } else {
        std::vector<std::string> matches = fw::ExpandFilePattern(param);
        // The folder's own order is arbitrary on this system: solve in name order.
        std::sort(matches.begin(), matches.end());
        if (matches.empty())
            m_unmatched.push_back(param);
        m_batchFiles.insert(m_batchFiles.end(), matches.begin(), matches.end());
    }
    // The framework's parsing takes the printer, driver and port after "pt";
    // every other file argument is a file to open.
    const std::size_t printArgs = printTo.size();
    fw::CommandLineInfo::ParseParam(param, isFlag, isLast);
    if (!isFlag && printTo.size() == printArgs)
        m_openFiles.push_back(param);
}

// --- application ------------------------------------------------------------

CMainApp::CMainApp()
{
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_EDIT_BATCH_SOLVE, [this] { OnBatchSolve(); });
    OnUpdate(ID_EDIT_BATCH_SOLVE, [this](fw::CommandUi& ui) {
        ui.Enable(m_pProblemTemplate && !m_pProblemTemplate->GetDocuments().empty());
    });
    for (int id : {ID_HELP_FINDER, ID_HELP, ID_CONTEXT_HELP, ID_DEFAULT_HELP, ID_HELP_INDEX})
        OnCommand(id, [this] { OnHelp(); });
}

CMainApp::~CMainApp() = default;

CMainApp* GetMainApp() { return dynamic_cast<CMainApp*>(fw::GetApp()); }

void CMainApp::SetProblemSolver(ProblemSolver solver) { SolverSeam() = std::move(solver); }

const CMainApp::ProblemSolver& CMainApp::GetProblemSolver() { return SolverSeam(); }

void CMainApp::SetDocumentFactory(const std::string& kind, fw::DocTemplate::DocumentFactory factory)
{
    m_factories[kind] = std::move(factory);
}

fw::DocTemplate* CMainApp::AddTemplate(int resourceId, const std::string& documentKind,
                                       const std::string& frameKind, const std::string& viewKind)
{
    fw::DocTemplate::DocumentFactory factory;
    auto it = m_factories.find(documentKind);
    if (it != m_factories.end())
        factory = it->second;
    else
        factory = [] { return std::unique_ptr<fw::Document>(); };  // this kind cannot open files yet
    return AddDocTemplate(
        std::make_unique<fw::DocTemplate>(resourceId, documentKind, frameKind, viewKind, std::move(factory)));
}

void CMainApp::AddTemplates()
{
    if (!m_factories.count("CProblemDoc"))
        m_factories["CProblemDoc"] = [] { return std::make_unique<CProblemDoc>(); };
    m_pProblemTemplate = AddTemplate(IDR_PROBLEM_TEMPLATE, "CProblemDoc", "CDockingFrame", "CProblemTreeView");
    SetTemplateAt(kProblemTemplateSlot, m_pProblemTemplate);
    if (!m_factories.count("CModelDoc"))
        m_factories["CModelDoc"] = [] { return std::make_unique<CModelDoc>(); };
    m_pModelTemplate = AddTemplate(IDR_MODEL_TEMPLATE, "CModelDoc", "CModelFrame", "CModelView");
    SetTemplateAt(kModelTemplateSlot, m_pModelTemplate);
    for (const DataTemplateRow& row : kDataTemplates) {
        if (!m_factories.count(row.documentKind)) {
            const int type = row.problemType;
            m_factories[row.documentKind] = [type] { return std::unique_ptr<fw::Document>(CreateDataDoc(type)); };
        }
    }
    for (const DataTemplateRow& row : kDataTemplates)
        SetTemplateAt(kDataTemplateSlot + row.problemType,
                      AddTemplate(row.resourceId, row.documentKind, "CChildFrame", "CDataTreeView"));
}

std::unique_ptr<fw::Progress> CMainApp::CreateProgress()
{
    auto progress = std::make_unique<fw::ConsoleProgress>(std::cerr);
    progress->SetElapsedPattern(fw::LoadString(IDS_TIME_ELAPSED));
    return progress;
}

void CMainApp::OnHelp() { fw::ShowMessageId(IDS_HELP_NOT_INSTALLED, fw::MbOk | fw::MbIconInformation); }

bool CMainApp::ParseAppPosition(const std::string& text, int rect[4])
{
    // "(%d,%d,%d,%d)": blanks allowed around the numbers, nothing after ')'.
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    };
    auto expect = [&](char c) {
        skipBlanks();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    };
    if (!expect('('))
        return false;
    for (int i = 0; i < 4; ++i) {
        skipBlanks();
        const char* first = text.data() + pos;
        const char* last = text.data() + text.size();
        if (first < last && *first == '+')
            ++first;
        int value = 0;
        auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || ptr == first)
            return false;
        pos = static_cast<std::size_t>(ptr - text.data());
        rect[i] = value;
        if (!expect(i < 3 ? ',' : ')'))
            return false;
    }
    skipBlanks();
    return pos == text.size();
}

std::string CMainApp::ChooseStartFile() const
{
    const std::vector<std::string>& paths = const_cast<CMainApp*>(this)->RecentFiles().Paths();
    if (m_pProblemTemplate)
        for (const std::string& path : paths)
            if (m_pProblemTemplate->MatchDocType(path) >= fw::DocTemplate::ExtensionMatch && fw::FileExists(path))
                return path;
    for (const std::string& path : paths)
        if (fw::FileExists(path))
            return path;
    return {};
}

CProblemDoc* CMainApp::OpenProblem(const std::string& path)
{
    return OpenProblemDocument(path);
}

std::vector<fw::Document*> CMainApp::InvolvedDocuments(CProblemDoc& problem)
{
    std::vector<fw::Document*> out;
    for (fw::Document* doc : {problem.m_pModelDoc, problem.m_pDataDoc, problem.m_pLibraryDoc})
        if (doc)
            out.push_back(doc);
    return out;
}

bool CMainApp::SolveProblems(const std::vector<CProblemDoc*>& problems)
{
    // The save question is asked once, when the first problem with a
    // modified document is reached; after OK every later problem's modified
    // documents are saved without asking.
    bool asked = false;
    for (CProblemDoc* problem : problems) {
        for (fw::Document* doc : InvolvedDocuments(*problem)) {
            if (!doc->IsModified())
                continue;
            if (!asked) {
                if (fw::ShowMessageId(IDS_BATCH_SAVE_QUESTION, fw::MbOkCancel | fw::MbIconQuestion) != fw::AnswerOk)
                    return false;
                asked = true;
            }
            if (!doc->DoFileSave()) {
                fw::ShowMessageId(IDS_BATCH_SAVE_FAILED, fw::MbOk | fw::MbIconWarning);
                return false;
            }
        }
    }
    fw::QuietScope quiet;
    const ProblemSolver& solve = GetProblemSolver();
    for (CProblemDoc* problem : problems) {
        if (solve)
            solve(*problem);
        else
            SolveProblemNow(*problem);
    }
    return true;
}

void CMainApp::OnBatchSolve()
{
    std::vector<CProblemDoc*> chosen;
    if (!RunBatchSolveDialog(chosen))
        return;
    SolveProblems(chosen);
}

void CMainApp::RestoreSettings()
{
    fw::Profile& profile = GetProfile();
    const std::string folder = profile.GetString(kSettings, "Folder");
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        // A folder that went away leaves the current one; nothing to report.
    }
    const std::string position = profile.GetString(kSettings, "AppPosition");
    int rect[4] = {0, 0, 0, 0};
    const bool maximized = profile.GetInt(kSettings, "AppMaximized", 0) != 0;
    // A stored position must hold four numbers; anything else is ignored
    // rather than read as a rectangle of leftovers.
    if (!position.empty() && ParseAppPosition(position, rect))
        RestoreWindowPlacement(rect, maximized);
    else
        RestoreWindowPlacement(nullptr, false);
}

bool CMainApp::CheckIsProblemFile(const std::string& path)
{
    // The magic at the start of the program's files tells a model, a property
    // data or a results file from a problem, whatever its name; only regular
    // files are looked into (a pipe or device would block or never end), the
    // open that follows refuses the others.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    char magic[2] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(magic, sizeof magic))
        return true;
    int id = 0;
    if (magic[0] == 'E' && magic[1] == 'M')
        id = IDS_BATCH_MODEL_FILE;
    else if (magic[0] == 'E' && magic[1] == 'D')
        id = IDS_BATCH_DATA_FILE;
    else if (magic[0] == 'E' && magic[1] == 'R')
        id = IDS_BATCH_RESULTS_FILE;
    if (id == 0)
        return true;
    fw::ShowMessageId(id, {path}, fw::MbOk | fw::MbIconWarning);
    return false;
}

void CMainApp::RunBatch(const CSolveCommandLineInfo& cmd)
{
    std::ostream& out = m_batchOut ? *m_batchOut : std::cout;
    int solvedCount = 0;
    int failedCount = 0;
    for (const std::string& pattern : cmd.m_unmatched) {
        fw::ShowMessageId(IDS_BATCH_NO_MATCH, {pattern}, fw::MbOk | fw::MbIconWarning);
        ++failedCount;
    }
    const ProblemSolver& solve = GetProblemSolver();
    for (const std::string& path : cmd.m_batchFiles) {
        const auto start = std::chrono::steady_clock::now();
        if (!CheckIsProblemFile(path)) {
            ++failedCount;
            continue;
        }
        bool solved = false;
        fw::RunReportingErrors([&] {
            CProblemDoc* problem = OpenProblem(path);
            if (!problem)
                return;
            std::unique_ptr<CProblemDoc> owned(problem->HasViews() || problem->GetDocTemplate() ? nullptr : problem);
            solved = solve ? solve(*problem) : SolveProblemNow(*problem);
        });
        if (solved) {
            ++solvedCount;
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
            out << fw::FormatId(IDS_BATCH_SOLVED_LINE, {path, fw::FormatPrintf("%.1f", seconds.count())}) << '\n';
        } else {
            fw::ShowMessageId(IDS_BATCH_NOT_SOLVED, {path}, fw::MbOk | fw::MbIconWarning);
            ++failedCount;
        }
        // A long run shows each problem as it ends, not all at the end.
        out.flush();
    }
    out << fw::FormatId(IDS_BATCH_SUMMARY, {std::to_string(solvedCount), std::to_string(failedCount)}) << '\n';
    out.flush();
    // "-solve" with nothing to solve solved nothing.
    m_batchExitCode = failedCount == 0 && solvedCount > 0 ? 0 : 1;
}

bool CMainApp::InitInstance(const std::vector<std::string>& args)
{
    // 1-2. The command line; the splash follows its show-splash flag.
    CSolveCommandLineInfo cmd;
    fw::ParseCommandLine(args, cmd);

    // 5. The settings and the recent-file list.
    InstallProfile();
    LoadStdProfileSettings(8);

    // 6. The templates, in the order of the File/New list.
    AddTemplates();

    // 8-10. The main frame and the splash window over it.
    if (!CreateMainFrame())
        return false;
    ShowSplash(cmd.showSplash && !cmd.m_bBatch);

    // 12. The postprocessor families add their templates.
    ResultsFamilies().RegisterAllTemplates();

    // 15-17. What to open.
    if (cmd.m_bBatch)
        cmd.shellCommand = fw::CommandLineInfo::FileNothing;
    bool wasNew = false;
    if (cmd.shellCommand == fw::CommandLineInfo::FileNew) {
        wasNew = true;
        const std::string start = ChooseStartFile();
        if (start.empty()) {
            cmd.shellCommand = fw::CommandLineInfo::FileNothing;
        } else {
            cmd.shellCommand = fw::CommandLineInfo::FileOpen;
            cmd.fileName = start;
        }
    }
    if (cmd.shellCommand == fw::CommandLineInfo::FileOpen || cmd.shellCommand == fw::CommandLineInfo::FilePrint ||
        cmd.shellCommand == fw::CommandLineInfo::FilePrintTo) {
        // Every file named on the command line opens, in order (printing from
        // the command line opens the file; the user prints from the window).
        // A file that fails has shown its message; the others still open and
        // the main window comes up, so the user can go on.
        std::vector<std::string> files = wasNew || cmd.m_openFiles.empty()
                                             ? std::vector<std::string>{cmd.fileName}
                                             : cmd.m_openFiles;
        for (const std::string& file : files)
            fw::RunReportingErrors([&] { OpenDocumentFile(file); });
    }

    // 18. The current folder and the window placement.
    RestoreSettings();

    // 19. The batch road.
    if (cmd.m_bBatch) {
        RunBatch(cmd);
        return false;
    }
    return true;
}
