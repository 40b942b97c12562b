// vmakeexamples OUTDIR [H-FACTOR [NAME]]: writes the example problems of the program
// (ExampleModels.h: a coaxial capacitor, a wire in air, a composite wall, a
// resistor, an axisymmetric spherical capacitor, a thick cylinder under
// pressure, a plate with a hole in tension, a wire in an iron sleeve with a
// B-H curve and a convecting and radiating fin) with their model, data and
// problem files to OUTDIR.  H-FACTOR (default 1) scales every mesh spacing;
// NAME writes that example only.
//
// Exit status 0 when every file was written, 1 otherwise, 2 for a usage error.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "ExampleModels.h"
#include "platform/core/ConsoleUi.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: vmakeexamples OUTDIR [H-FACTOR [NAME]]\n");
        return 2;
    }
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    const std::string dir = argv[1];
    const double factor = argc >= 3 ? std::strtod(argv[2], nullptr) : 1.0;
    const std::string only = argc == 4 ? argv[3] : "";
    if (!(factor > 0) || !std::isfinite(factor)) {
        std::fprintf(stderr, "vmakeexamples: bad spacing factor\n");
        return 2;
    }
    const bool ok = fw::RunReportingErrors([&] {
        if (!only.empty())
            vmexamples::Make(only, dir, factor);
        else
            for (const auto* names : {&vmexamples::Names(), &vmexamples::LinkedNames()})
                for (const std::string& name : *names)
                    vmexamples::Make(name, dir, factor);
    });
    return ok ? 0 : 1;
}
