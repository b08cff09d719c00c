#pragma once
// The integer scanner behind every "%d" reading of the command language
// (values, rectangles, timecodes). Pure functions, any thread.

#include <cstddef>

namespace numscan {
// C-locale white space, as sscanf skips it before a number.
bool IsCSpace(char c);
// Reads one integer at text[pos] the way sscanf "%d" does: optional white
// space and sign, then at least one digit; stops at the first other
// character. Values beyond int saturate at INT_MIN / INT_MAX. On success
// moves pos past the digits.
bool ScanInt(const char* text, size_t length, size_t& pos, int& out);
}  // namespace numscan
