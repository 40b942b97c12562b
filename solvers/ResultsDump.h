// The results file (.res) as readable text, for the dump tool: signature,
// header, the body's length and, when the problem of the same name lies
// beside the file and its model and data can be read, the number of active
// nodes and which of the two bodies (ResultsFile.h) the file holds.
#pragma once

#include <string>

// Throws the file or archive error of a short or foreign file.
std::string DumpResultsFile(const std::string& path);
