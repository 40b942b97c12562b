// A model file rendered as readable text (the vdump tool): the header, every
// edge, vertex and block record, the labels, and per meshed block its node
// and triangle counts.
#pragma once

#include <string>

// Reads the model file at `path` (through the document's reader, so a short
// or damaged file throws what the reader throws) and describes it.
std::string DumpModelFile(const std::string& path);
