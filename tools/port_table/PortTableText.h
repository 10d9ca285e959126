// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The port-number table as the documentation shows it, written from the table the panel uses:
// docs/troubleshooting.md's in Markdown, the manual page's in roff.
namespace PortTableText {

std::string markdown();
std::string roff();

}  // namespace PortTableText
