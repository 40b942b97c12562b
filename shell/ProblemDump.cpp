/*
 * Renders a problem file as text by loading it through ReadProblemFile into local settings and
 * then appending one formatted field after another to a string. Formatting starts only once the
 * whole read has succeeded, so a file that cannot be read ends in an exception and never in
 * partial text. Name tables turn the stored numbers into words, and paths pass through
 * fw::PrintableText before they reach the output.
 */
#include "shell/ProblemDump.h"

#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "shell/ProblemFile.h"

namespace {

// The stored enumeration value is the index into these tables, so the order of the names must
// follow the enumerators. A table with too few names still compiles and leaves null pointers at
// its end.
const char* const kClassNames[kModelClassCount] = {"plane-parallel", "axisymmetric"};
const char* const kPrecisionNames[kPrecisionLevelCount] = {"draft", "normal", "high"};
const char* const kUnitNames[kLengthUnitCount] = {"m", "mm", "cm", "km", "in", "ft", "mi", "micron"};

std::string FlagNames(int flags)
{
    std::string names;
    const struct {
        int bit;
        const char* name;
    } known[] = {{FlagPlaneStrain, "plane-strain"}, {FlagNonlinear, "nonlinear"}, {FlagHasLinks, "has-links"},
                 {FlagPolar, "polar"}};
    // Starts with all bits and loses each one that gets a name, so what remains is exactly what
    // the table does not know.
    int rest = flags;
    for (const auto& k : known)
        if (flags & k.bit) {
            // The space goes in front of each name because the caller's format puts %s directly
            // after the hex number; with no flags set nothing trails it.
            names += ' ';
            names += k.name;
            rest &= ~k.bit;
        }
    // Flags were widened from int16 with their sign, so a stored 0x8000 arrives as -32768; the
    // mask prints 8000 instead of ffff8000.
    if (rest != 0)
        names += fw::FormatPrintf(" other:0x%x", static_cast<unsigned>(rest) & 0xFFFFu);
    return names;
}

std::string PathText(const std::string& path) { return path.empty() ? "(none)" : fw::PrintableText(path); }

}  // namespace

std::string DumpProblemFile(const std::string& path)
{
    fw::ArchiveReader reader = fw::ArchiveReader::FromFile(path);
    CProblemSettings s;
    int version = 0;
    ReadProblemFile(reader, path, s, &version);

    // The reader has range-checked every enumeration used as an index below.
    std::string out = "problem file " + fw::PrintableText(path) + "\n";
    out += fw::FormatPrintf("version     %d (%s path fields)\n", version,
                            version < kProblemFileLongVersion ? "64-byte" : "261-byte");
    out += fw::FormatPrintf("time stamp  %u\n", static_cast<unsigned>(s.m_tTimeStamp));
    out += fw::FormatPrintf("type        %d %s\n", s.m_nType, ProblemTypeName(s.m_nType).c_str());
    out += fw::FormatPrintf("class       %d %s\n", s.m_nClass, kClassNames[s.m_nClass]);
    out += fw::FormatPrintf("precision   %d %s\n", s.m_nPrecision, kPrecisionNames[s.m_nPrecision]);
    out += fw::FormatPrintf("flags       0x%04x%s\n", static_cast<unsigned>(s.m_nFlags) & 0xFFFFu,
                            FlagNames(s.m_nFlags).c_str());
    out += fw::FormatPrintf("unit        %d %s\n", s.m_nUnit, kUnitNames[s.m_nUnit]);
    // Nine significant digits are enough to tell any two float values apart.
    out += fw::FormatPrintf("frequency   %.9g Hz\n", static_cast<double>(s.m_fFrequency));
    out += "model       " + PathText(s.m_szModelPath) + "\n";
    out += "data        " + PathText(s.m_szDataPath) + "\n";
    out += "library     " + PathText(s.m_szLibraryPath) + "\n";
    out += fw::FormatPrintf("links       %d\n", s.m_nLinks);
    // Needs no check against kMaxLinks, since the reader refuses a file with more links than the
    // array holds.
    for (int i = 0; i < s.m_nLinks; ++i) {
        const CProblemLink& link = s.m_Links[static_cast<std::size_t>(i)];
        out += fw::FormatPrintf("  link %d    code %d (%s), linked type %d, value %.9g\n", i, link.m_nCode,
                                fw::LoadString(LinkTextOfStoredLink(link.m_nCode, link.m_nLinkedType)).c_str(),
                                link.m_nLinkedType, static_cast<double>(link.m_fValue));
        out += "            " + PathText(link.m_szPath) + "\n";
    }
    return out;
}
