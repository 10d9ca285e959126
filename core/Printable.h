// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Words this program did not write (an answer typed, a process's name, a lock file's text) as
// they may be shown, on a terminal too: control characters (C0, DEL, C1) become blanks and bytes
// that are no UTF-8 become U+FFFD, so that nothing in them is taken for an escape sequence.
std::string printable(std::string_view text);
