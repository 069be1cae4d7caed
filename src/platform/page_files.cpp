// Page URIs to files under the page folder, refusing anything that would leave it.
#include "platform/page_files.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace platform {

namespace {

// Turns a URI path into a real file below a root folder, and a file name into a URI.
// resolve_page_file decodes the escapes once, checks the decoded text segment by segment, then
// lets the file system resolve links and checks with inside that the result is still below the
// root. A refused path gives an empty result that does not say which check failed. page_uri writes
// the escapes that percent_decode reads, and page_content_type looks at the extension alone.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" gives 4 * 16 + 1 = 65, the letter A. A cut-off or non-hex escape such as "%4" or "%zz"
// refuses the whole text, and "+" stays a plus.
std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    int hi = i + 1 < s.size() ? hex_value(s[i + 1]) : -1;
    int lo = i + 2 < s.size() ? hex_value(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Compares whole path components, so /srv/pages2 does not count as inside /srv/pages, as a plain
// text prefix would.
bool inside(const std::filesystem::path& root, const std::filesystem::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (q == p.end() || *r != *q) return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> resolve_page_file(const std::filesystem::path& root,
                                                       std::string_view uri_path) {
  auto decoded = percent_decode(uri_path);
  if (!decoded) return std::nullopt;
  const std::string& rel = *decoded;
  // Tested after decoding, so "%00" and "%5C" are caught too. A NUL would end the name early in
  // the system calls.
  if (rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  // Every segment must be a plain name: "..", "." and empty segments inside the path are refused.
  std::string_view rest(rel);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::filesystem::path joined = root;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
    joined /= std::string(seg);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::error_code ec;
  // The root is resolved as well: a root reached through a link would otherwise never match the
  // resolved file.
  auto real_root = std::filesystem::canonical(root, ec);
  if (ec) return std::nullopt;
  auto real = std::filesystem::canonical(joined, ec);
  if (ec || !inside(real_root, real)) return std::nullopt;
  if (!std::filesystem::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

std::string page_content_type(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
  };
  std::string ext = file.extension().string();
  // The cast to unsigned char matters because tolower is undefined for negative values.
  // Lower-casing lets "A.HTML" match ".html".
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

// "a b.html" ends in "a%20b.html": the space is 0x20, so the digits are 2 and 0. A slash is
// escaped too, so the argument is one name and not a path.
std::string page_uri(const std::string& file_name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = std::string(kPageScheme) + "://" + kPageHost + "/";
  for (unsigned char c : file_name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace platform
