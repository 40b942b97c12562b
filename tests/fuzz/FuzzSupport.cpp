/*
 * Resets the interface between inputs, keeps one temporary folder per process and packs two files
 * into one input. SplitInput hands out views into the caller's buffer, which must outlive them;
 * WriteWorkFile puts such bytes on disk for readers that want a path. Messages are printed on
 * request only, and have to be printed before the next FreshInterface call replaces the interface.
 */
#include "FuzzSupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "platform/core/ScriptedUi.h"
#include "platform/core/Ui.h"

namespace fuzz {

namespace {

// The process id keeps the folders of parallel runs apart. An unset or empty TMPDIR falls back to
// /tmp.
struct Folder {
    std::string path;
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = (tmp && *tmp) ? tmp : "/tmp";
        path = base + "/vellumet-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
    }
    ~Folder()
    {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

void FreshInterface()
{
    std::setlocale(LC_ALL, "C");
    fw::InstallScriptedUi();
}

void PrintMessages(const char* where)
{
    static const bool verbose = std::getenv("VELLUMET_FUZZ_VERBOSE") != nullptr;
    if (!verbose)
        return;
    auto* ui = dynamic_cast<fw::ScriptedUi*>(&fw::GetUi());
    if (!ui)
        return;
    for (const std::string& text : ui->Texts())
        std::fprintf(stderr, "%s: %s\n", where, text.c_str());
}

void PrintError(const char* where, const std::exception& e)
{
    if (std::getenv("VELLUMET_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s: refused: %s\n", where, e.what());
}

const std::string& WorkFolder()
{
    // Destroyed at normal exit only; a trap or abort leaves the folder behind.
    static Folder folder;
    return folder.path;
}

std::string WriteWorkFile(const std::string& name, std::span<const std::uint8_t> bytes)
{
    const std::string path = WorkFolder() + "/" + name;
    // Inputs reuse the same names, so the previous content is dropped. The stream closes on
    // return, before the caller opens the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool SplitInput(std::span<const std::uint8_t> input, std::span<const std::uint8_t>& first,
                std::span<const std::uint8_t>& second)
{
    if (input.size() < 4)
        return false;
    const std::uint32_t n = std::uint32_t(input[0]) | std::uint32_t(input[1]) << 8 |
                            std::uint32_t(input[2]) << 16 | std::uint32_t(input[3]) << 24;
    // Subtracting on this side avoids wrap-around: with n = 0xFFFFFFFF, 4 + n would be 3 in 32
    // bits. Equality is allowed and leaves the second file empty.
    if (n > input.size() - 4)
        return false;
    first = input.subspan(4, n);
    second = input.subspan(4 + n);
    return true;
}

std::vector<std::uint8_t> JoinInput(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second)
{
    std::vector<std::uint8_t> out;
    const auto n = static_cast<std::uint32_t>(first.size());
    // Low byte first: a length of 300 is stored as 44, 1, 0, 0.
    out = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

}  // namespace fuzz
