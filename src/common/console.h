// Console lines: whole lines, never interleaved between threads, each tagged with its origin.
#pragma once

#include <string_view>

namespace common {

// Writes `text` and a line break to standard output as one unit and flushes it.
void console_line(std::string_view text);

// Writes "[tag] text" as one console line.
void console_tagged(std::string_view tag, std::string_view text);

// Sends the console lines to standard error instead of standard output, for commands whose
// standard output is a document of its own.
void console_to_stderr(bool on);

// Writes raw text (no line break added) under the same lock, flushed at once; used by the
// live one-line status that rewrites itself with a carriage return.
void console_raw(std::string_view text);

}  // namespace common
