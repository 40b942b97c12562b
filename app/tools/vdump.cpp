// vdump FILE...: prints the program's binary files as readable text, for
// tests and for people debugging files.  The kind of a file is its two-letter
// magic; each kind's dump function lives in the engine library that owns the
// format.  Add a kind with one line in kKinds.
//
// Exit status: 0 when every file was dumped, 1 when one could not be read or
// is damaged or the dump could not be written, 2 for a usage error or a file
// of unknown kind.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "data/DataDump.h"
#include "model/ModelDump.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"
#include "shell/ProblemDump.h"
#include "solvers/ResultsDump.h"

namespace {

struct Kind {
    const char* magic;
    std::string (*dump)(const std::string& path);
};

const Kind kKinds[] = {
    {"EP", DumpProblemFile},
    {"ED", DumpDataFile},
    {"EM", DumpModelFile},
    {"ER", DumpResultsFile},
};

int DumpOne(const std::string& path)
{
    const std::string shown = fw::PrintableText(path);
    char magic[2] = {};
    try {
        // Regular files only: a FIFO would make the dump wait for a writer.
        const int fd = fw::OpenRegularFile(path, O_RDONLY);
        ssize_t got = 0;
        while (got < 2) {
            const ssize_t n = read(fd, magic + got, static_cast<std::size_t>(2 - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        close(fd);
        if (got != 2) {
            std::fprintf(stderr, "vdump: %s: too short for a file of the program\n", shown.c_str());
            return 1;
        }
    } catch (const fw::Exception& e) {
        std::fprintf(stderr, "vdump: %s\n", e.Message().c_str());
        return 1;
    }
    for (const Kind& kind : kKinds) {
        if (magic[0] != kind.magic[0] || magic[1] != kind.magic[1])
            continue;
        try {
            const std::string text = kind.dump(path);
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        } catch (const fw::Exception& e) {
            std::fprintf(stderr, "vdump: %s: %s\n", shown.c_str(), e.Message().c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "vdump: %s: unknown kind of file (magic \\x%02x\\x%02x)\n", shown.c_str(),
                 static_cast<unsigned char>(magic[0]), static_cast<unsigned char>(magic[1]));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: vdump FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            std::fputs("\n", stdout);
        const int one = DumpOne(argv[i]);
        if (one > status)
            status = one;
    }
    // A dump that could not be written (a full disk) is no dump.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vdump: cannot write the dump: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}
