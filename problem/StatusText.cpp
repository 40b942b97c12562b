// Status texts through the user-interface backend.
#include "problem/StatusText.h"

#include "platform/core/Ui.h"

// An empty text makes the backend show its idle text.
void ShowStatusTextFormatted(const std::string& text) { fw::GetUi().SetStatusText(text); }
