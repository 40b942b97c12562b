// A problem file rendered as readable text, one setting per line, for tests
// and for people debugging files (the vdump tool).
#pragma once

#include <string>

// Reads the problem file at `path` and describes it.  Throws what the
// reader throws for a missing, short or damaged file.
std::string DumpProblemFile(const std::string& path);
