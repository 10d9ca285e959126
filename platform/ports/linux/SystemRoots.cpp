// SPDX-License-Identifier: MIT
#include "SystemRoots.h"

namespace SystemRoots {
namespace {

Roots& inUse()
{
    static Roots roots;
    return roots;
}

}  // namespace

const Roots& current() { return inUse(); }

// Saves the roots before `change` edits them in place; the destructor copies that saved set back.
Override::Override(const std::function<void(Roots&)>& change) : found_(inUse()) { change(inUse()); }

Override::~Override() { inUse() = found_; }

}  // namespace SystemRoots
