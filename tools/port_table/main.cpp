// SPDX-License-Identifier: MIT
// The port-number table for the documentation, from the panel's own: `markdown` prints
// docs/troubleshooting.md's, `roff` the manual page's; `check FILE…` fails unless each file
// holds its table whole (Markdown's in a .md file, else roff's under PORT NUMBERS).
#include "PortTableText.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>

namespace {

bool holdsTable(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string table = path.ends_with(".md") ? "\n" + PortTableText::markdown() + "\n"
                                                    : ".SH PORT NUMBERS\n" + PortTableText::roff();
    return text.find(table) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view form = argc >= 2 ? argv[1] : "";
    if (form == "markdown" && argc == 2)
        std::cout << PortTableText::markdown();
    else if (form == "roff" && argc == 2)
        std::cout << PortTableText::roff();
    else if (form == "check" && argc > 2) {
        int failed = 0;
        for (int i = 2; i < argc; ++i)
            if (!holdsTable(argv[i])) {
                std::cerr << argv[i] << ": its port numbers are not the table's: print them anew with "
                                        "kandimor_port_table\n";
                failed = 1;
            }
        return failed;
    } else {
        std::cerr << "usage: kandimor_port_table markdown | roff | check FILE...\n";
        return 2;
    }
    return 0;
}
