// Records a graph window as printed on a page or rendered as a picture, and
// reads the recording back: the tick numbers under the x axis (centred
// texts) and left of the y axis (right-aligned texts), the other texts
// (titles, legend), and the lines of the dotted grid.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/DrawSurface.h"
#include "platform/core/RecordingSurface.h"
#include "platform/qt/PrintJob.h"

namespace printedgraph {

// A printer's page, or a picture file's device.
struct Page {
    const char* name;
    fw::DeviceCaps caps;
    bool picture;
};

// Draws into `rec` (a device of `page`'s caps) what the window prints on the
// whole page, print(rec, info), or the picture it renders, picture(rec).
template <class Print, class Picture>
void Record(fw::RecordingSurface& rec, const Page& page, Print print, Picture picture)
{
    rec.SetPrinting(true);
    if (page.picture) {
        picture(rec);
    } else {
        fw::PrintInfo info;
        info.drawRect = fw::Rect{0, 0, page.caps.width, page.caps.height};
        print(rec, info);
    }
}

struct PrintedGraph {
    std::vector<double> xNumbers;
    std::vector<double> yNumbers;
    std::vector<std::string> texts;
    int gridLines = 0;

    bool HasText(const std::string& text) const
    {
        for (const std::string& t : texts)
            if (t == text)
                return true;
        return false;
    }
};

// The calls from `begin` up to `end` (exclusive) of a recording.
inline PrintedGraph Read(const std::vector<std::string>& calls, std::size_t begin = 0,
                         std::size_t end = std::string::npos)
{
    PrintedGraph g;
    const std::string centred = "textalign " + std::to_string(fw::AlignCenter | fw::AlignTop);
    const std::string right = "textalign " + std::to_string(fw::AlignRight | fw::AlignTop);
    std::string align;
    bool dotted = false;
    for (std::size_t i = begin; i < calls.size() && i < end; ++i) {
        const std::string& line = calls[i];
        if (line.rfind("textalign ", 0) == 0) {
            align = line;
        } else if (line.rfind("pen ", 0) == 0) {
            dotted = line.rfind("pen dot", 0) == 0;
        } else if (line.rfind("restore", 0) == 0) {
            dotted = false;
        } else if (line.rfind("lineto ", 0) == 0) {
            g.gridLines += dotted ? 1 : 0;
        } else if (line.rfind("text ", 0) == 0) {
            const std::size_t open = line.find('"');
            const std::string text = line.substr(open + 1, line.size() - open - 2);
            double value = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
            const bool number = !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
            if (number && align == centred)
                g.xNumbers.push_back(value);
            else if (number && align == right)
                g.yNumbers.push_back(value);
            else
                g.texts.push_back(text);
        }
    }
    return g;
}

}  // namespace printedgraph
