// A property data file rendered as readable text, one label and one property
// item per line, for tests and for people debugging files (the vdump tool).
#pragma once

#include <string>

// Reads the data file at `path` (of any problem type with data documents) and
// describes it.  Throws what the reader throws for a missing, short or
// damaged file.
std::string DumpDataFile(const std::string& path);
