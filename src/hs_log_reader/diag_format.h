// The plain text forms the diagnostic lines use: None for absent, True/False, quoted text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hs_log_reader::diag_format {

inline std::string b(bool v) { return v ? "True" : "False"; }
// Quoted the way the diagnostic files always have: single quotes unless the text holds one.
inline std::string q(std::string_view s) {
  bool single = s.find('\'') != std::string_view::npos && s.find('"') == std::string_view::npos;
  char quote = single ? '"' : '\'';
  std::string out(1, quote);
  for (char c : s) {
    if (c == quote || c == '\\') out += '\\';
    out += c;
  }
  return out + quote;
}
inline std::string opt_text(const std::optional<std::string>& v) { return v ? *v : "None"; }
inline std::string opt_q(const std::optional<std::string>& v) { return v ? q(*v) : "None"; }
inline std::string opt_int(const std::optional<int64_t>& v) {
  return v ? std::to_string(*v) : "None";
}
// A tag value as the log shows it, or None when the tag is missing.
inline std::string tag_text(const std::string* v) { return v ? *v : "None"; }

}  // namespace hs_log_reader::diag_format

#include <vector>

namespace hs_log_reader::diag_format {

// ['a', 'b']
inline std::string list_q(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += q(items[i]);
  }
  return out + "]";
}

}  // namespace hs_log_reader::diag_format
