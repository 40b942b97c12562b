// ShowStatusText: a progress text of long work on the interface thread
// (model loading and saving, spacing, mesh building) in pane 0 of the main
// window's status bar.  The text is string `id` formatted with printf
// arguments (checked against the pattern, any length); id 0 restores the
// idle text "For Help, press F1".
#pragma once

#include <string>
#include <vector>

#include "platform/core/StringTable.h"

void ShowStatusTextFormatted(const std::string& text);

template <class... Args>
void ShowStatusText(int id, const Args&... args)
{
    if (id == 0) {
        ShowStatusTextFormatted(std::string());
        return;
    }
    ShowStatusTextFormatted(fw::FormatIdPrintf(id, args...));
}
