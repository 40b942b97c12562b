// File helpers shared by the test programs: a private folder for one test,
// removed with everything in it, and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fwtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of `name` (which may hold sub-folders) inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }
    // Every entry of the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};

// Makes `folder` the current folder while it lives (a program started
// there), then goes back to the folder it found.
class InFolder {
public:
    explicit InFolder(const std::string& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// Replaces the file's contents (no error check: a missing file shows in the test).
void WriteBytes(const std::string& path, const std::string& bytes);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace fwtest
