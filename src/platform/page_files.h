// Serving the overlay's page folder to the web views: which file a page URI names, and its
// content type. Kept apart from the toolkit so it is tested without a display.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The URI scheme the pages are served under, and the host part of their URIs:
// "bgkestrel://overlay/top_left.html".
inline constexpr const char* kPageScheme = "bgkestrel";
inline constexpr const char* kPageHost = "overlay";

// The file under `root` that the URI path names (percent-escapes decoded), or nothing when the
// path leaves the folder (a ".." segment, a link pointing out), holds a NUL or a backslash, or
// names no regular file.
std::optional<std::filesystem::path> resolve_page_file(const std::filesystem::path& root,
                                                       std::string_view uri_path);

// The content type a page file is served with, by its extension.
std::string page_content_type(const std::filesystem::path& file);

// The URI of a page file directly inside the served folder.
std::string page_uri(const std::string& file_name);

}  // namespace platform
