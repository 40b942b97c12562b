// Makes the seed corpora of the fuzz targets from the example problems:
//   fuzz_seeds EXAMPLES_DIR OUT_DIR
// writes OUT_DIR/<target>/<name> for every target: the problem, model and
// data files as they are, one clipboard record per label of every data file,
// and each problem's model and data file joined as the solve target reads
// them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/DataDoc.h"
#include "data/DataFile.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "shell/ProblemFile.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, not an error. The stream-buffer iterators
// take the bytes raw, so no whitespace is skipped.
std::vector<std::uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the target's folder if needed and replaces a seed of the same name, so a second run over
// the same examples overwrites its seeds.
void WriteSeed(const fs::path& out, const std::string& target, const std::string& name,
               const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(out / target);
    std::ofstream f(out / target / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// extension() keeps the dot and the comparison is case-sensitive: ".des" matches, ".DES" is passed
// over.
bool IsDataExtension(const std::string& ext)
{
    return ext == ".des" || ext == ".dms" || ext == ".dht" || ext == ".dcf" || ext == ".dsa" || ext == ".dhe";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds EXAMPLES_DIR OUT_DIR\n");
        return 2;
    }
    fuzz::FreshInterface();
    const fs::path examples = argv[1], out = argv[2];
    int count = 0;
    // Subfolders are not entered, and a file with an extension that no branch below knows yields
    // no seed.
    for (const fs::directory_entry& entry : fs::directory_iterator(examples)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path& p = entry.path();
        const std::string ext = p.extension().string(), name = p.filename().string();
        const std::vector<std::uint8_t> bytes = ReadAll(p);
        // The first example a reader refuses ends the run with status 1; the seeds written until
        // then stay in the output folder.
        try {
            if (ext == ".pbm") {
                WriteSeed(out, "problem_file", name, bytes);
                CProblemSettings settings;
                fw::ArchiveReader ar(bytes, p.string());
                // Has to run before the two reads below, which take their paths from the settings
                // filled here.
                ReadProblemFile(ar, p.string(), settings);
                const std::vector<std::uint8_t> model = ReadAll(settings.m_szModelPath);
                const std::vector<std::uint8_t> data = ReadAll(settings.m_szDataPath);
                // The model goes first and the data second, the order in which FuzzSolve splits
                // them.
                WriteSeed(out, "solve", name, fuzz::JoinInput(model, data));
                ++count;
            } else if (ext == ".mod") {
                WriteSeed(out, "model_file", name, bytes);
                WriteSeed(out, "mesh", name, bytes);
                // A results body of the model's size for each family: the
                // values do not matter to the readers, the layout does.
                std::vector<std::uint8_t> body = {'E', 'R', ' ', '3', '1', '0'};
                // The resize keeps the six characters set above and fills with zeros up to 6 + 38
                // + 131072 = 131116 bytes.
                body.resize(6 + 38 + 4 * 8 * 4096, 0);
                for (std::uint8_t family = 0; family < 3; ++family) {
                    std::vector<std::uint8_t> seed = fuzz::JoinInput(bytes, body);
                    // FuzzResults takes this byte modulo 3 as the problem type and its bit 2 as
                    // the model class, so 0, 1 and 2 reach electrostatics, stress and
                    // time-harmonic, each with class 0. It stands before the length field because
                    // that target splits from the second byte on.
                    seed.insert(seed.begin(), family);
                    WriteSeed(out, "results", name + "." + std::to_string(family), seed);
                }
                WriteSeed(out, "problem_checks", name, bytes);
                // Cuts the body to its first 44 bytes, which must wait until the loop above has
                // used the full length.
                body.resize(6 + 38);
                WriteSeed(out, "problem_checks", name + ".res", body);
                // Two plain copies, three results seeds and two for the problem checks.
                count += 7;
            } else if (IsDataExtension(ext)) {
                WriteSeed(out, "data_file", name, bytes);
                WriteSeed(out, "label_props", name, bytes);
                count += 2;
                CLabelLists lists;
                fw::ArchiveReader ar(bytes, p.string());
                const CDataFileHeader header = ReadDataFile(ar, lists);
                static const int kTypes[] = {0, 1, 2, 4, 5, 6};
                // Holds the position in kTypes, not the type itself: problem type 4 gives 3. A
                // type outside the table leaves 0.
                std::uint8_t typeByte = 0;
                for (std::uint8_t i = 0; i < 6; ++i)
                    if (kTypes[i] == header.problemType)
                        typeByte = i;
                for (int kind = 0; kind < kLabelKindCount; ++kind) {
                    int n = 0;
                    for (const CLabelItem* label : lists[kind]) {
                        std::vector<std::uint8_t> record = MakeClipboardRecord(kind, *label);
                        record.insert(record.begin(), typeByte);
                        // n restarts at 0 for each kind, so the kind in the name keeps the seeds
                        // apart: the third label of kind 1 in "a.des" becomes "a.des.1.2".
                        WriteSeed(out, "label_record", name + "." + std::to_string(kind) + "." + std::to_string(n++),
                                  record);
                        ++count;
                    }
                }
            }
        } catch (const fw::Exception& e) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", p.string().c_str(), e.what());
            return 1;
        }
    }
    // The profile: a window position as the program stores it, the example
    // problems as recent files, a number of solver threads.
    {
        std::string profile = "(10,20,810,620)";
        int files = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(examples))
            if (entry.path().extension() == ".pbm" && files++ < 9)
                profile += "\n" + entry.path().string();
        profile += "\n4";
        WriteSeed(out, "profile", "examples", std::vector<std::uint8_t>(profile.begin(), profile.end()));
        ++count;
    }
    std::printf("fuzz_seeds: %d seeds in %s\n", count, out.string().c_str());
    return count > 0 ? 0 : 1;
}
