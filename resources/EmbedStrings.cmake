# Concatenates the string-table sources into one C++ raw string literal.
set(text "")
foreach(f ${INPUTS})
  file(READ ${f} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from resources/strings/*.txt; do not edit.\n"
"namespace fw { extern const char* const g_stringTableSource; }\n"
"const char* const fw::g_stringTableSource = R\"VMSTRINGS(${text})VMSTRINGS\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
