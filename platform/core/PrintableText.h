// Names and paths that come from files, made safe to show: a damaged label
// name or path field may hold control bytes or bytes that are not UTF-8,
// which would otherwise reach a terminal or a message box raw.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// `text` with every byte that is not part of a printable UTF-8 character
// written as \xNN: the C0 controls, DEL, the C1 controls (U+0080 to U+009F)
// and bytes of malformed, overlong or surrogate sequences.  Printable UTF-8
// (any script) and the backslash pass unchanged.
std::string PrintableText(std::string_view text);

}  // namespace fw
