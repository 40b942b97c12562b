// The results and link checks: whether a problem's results file is current,
// and whether a link may take data from the problem it names.
//
// A problem's results are current while the time recorded in its results
// file is not earlier than the time stamps of the problem, its model file and
// its data documents (equal seconds count as current), no open model and no
// data document of the problem has unsaved changes, no open document of the
// problem (itself included) has a file changed outside the program since it
// was read or written, and every linked problem is solved and its results
// are not newer.  CProblemDoc::CheckResults (declared in ProblemDoc.h) answers
//    0  current
//   -1  missing or out of date (4005, 4006, 4007, 4009, 4011, 4013, 39215)
//   -2  model or data file missing or damaged (4008, 4010)
//   -3  a link is wrong (4001, 4002, 4003, 4004, 4012)
// with the message of the last failing test.  The -2 and -3 tests override an
// earlier -1; the time tests run only while the answer is still 0.
//
// Results that a solve is writing right now are never read: they count as
// out of date (4006), and a link to such a problem fails (4012).  A linked
// solution newer than the results makes them out of date also when no text
// is asked for, so a chain of links is checked to its far end.
//
// Interface thread: Solve, View Results, the Links page and Batch Solve.
#pragma once

#include <cstdint>
#include <string>

class CProblemDoc;
struct CProblemLink;

// Checks `link` of `problem`: the linked problem exists (4001), can give the
// kind of data the link asks for (4002; a link just added has its code
// converted from the list text to the link kind), shares the model file
// (4004) and the class (4003); the link then records the linked problem's
// type.  With `resultsTime` not 0 the linked problem must also be solved and
// current (4012), and a linked solution newer than `resultsTime` leaves 4013
// in the text and sets `linkedIsNewer` while the link still passes.  True
// when the link is valid.  The linked problem is opened for the check and
// released.
bool CheckLink(CProblemDoc& problem, CProblemLink& link, std::string* text, std::uint32_t resultsTime,
               bool* linkedIsNewer = nullptr);
