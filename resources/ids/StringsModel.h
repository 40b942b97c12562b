// String-table ids of the model subsystem (texts in resources/strings/).
#pragma once

// Model document and geometry kernel
inline constexpr int IDS_INTERNAL_ERROR = 102;  // "Internal Error" (also used by the postprocessor)
