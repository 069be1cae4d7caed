// Failures the overlay contains (an advisor that throws gives its fallback): each place says
// once what failed, so a fallback never hides a fault, without repeating itself every second.
#pragma once

#include <exception>

namespace bg_overlay {

// Prints "[overlay] WHAT failed: MESSAGE" the first time `what` fails in this process.
void report_contained(const char* what, const std::exception& e);

}  // namespace bg_overlay
