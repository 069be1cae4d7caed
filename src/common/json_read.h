// Reading JSON data files without exceptions reaching the caller, reading input files with a
// size limit, and writing JSON text that never throws on text that is not UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace common {

// The largest input file (a state map, a data file) the program reads: anything larger is
// refused rather than read into memory.
inline constexpr std::uintmax_t kMaxInputFileBytes = 16u * 1024u * 1024u;

// The whole content of a regular file of at most `limit` bytes. On failure `problem` (when
// given) says why in a few words: "is missing", "is a directory", "is not a regular file",
// "is larger than 16 MB", "cannot be read".
std::optional<std::string> read_text_file(const std::filesystem::path& path,
                                          std::string* problem = nullptr,
                                          std::uintmax_t limit = kMaxInputFileBytes);
// The same for a stream (standard input): at most `limit` bytes, else absent with the problem.
std::optional<std::string> read_text_stream(std::istream& in, std::string* problem = nullptr,
                                            std::uintmax_t limit = kMaxInputFileBytes);

// The parsed document, or absent when the file is missing, unreadable, larger than the input
// limit or not valid JSON.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);

// Why a JSON file gave no document.
enum class JsonFileStatus { kRead, kMissing, kUnreadable, kInvalid };

// The one reader of a JSON file for loaders that tell its failures apart: the parsed document
// (`Json` is nlohmann::json or nlohmann::ordered_json), or absent with `status` saying why and
// `error` the words loaders print: "PATH PROBLEM" when it cannot be read (PROBLEM as
// read_text_file says it), the parser's own message when it is not valid JSON.
template <typename Json = nlohmann::json>
std::optional<Json> read_json_document(const std::filesystem::path& path,
                                       JsonFileStatus* status = nullptr,
                                       std::string* error = nullptr) {
  auto set = [&](JsonFileStatus s, std::string e) {
    if (status) *status = s;
    if (error) *error = std::move(e);
  };
  std::string problem;
  auto text = read_text_file(path, &problem);
  if (!text) {
    set(problem == "is missing" ? JsonFileStatus::kMissing : JsonFileStatus::kUnreadable,
        path.string() + " " + problem);
    return std::nullopt;
  }
  try {
    Json doc = Json::parse(*text);
    set(JsonFileStatus::kRead, "");
    return doc;
  } catch (const std::exception& e) {
    set(JsonFileStatus::kInvalid, e.what());
    return std::nullopt;
  }
}

// JSON text of a document; text that is not valid UTF-8 is written with U+FFFD in place of
// each bad sequence instead of throwing, so no document ever fails to print.
template <typename Json>
std::string json_dump(const Json& doc, int indent = -1, bool ensure_ascii = false) {
  return doc.dump(indent, ' ', ensure_ascii, nlohmann::json::error_handler_t::replace);
}

// A flag holds when it holds something: true, a non-zero number, non-empty text, list or map.
template <typename Json>
bool json_truthy(const Json& v) {
  if (v.is_boolean()) return v.template get<bool>();
  if (v.is_number()) return v.template get<double>() != 0.0;
  if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
  return false;
}

// The member `key` of an object as a flag; false when missing.
template <typename Json>
bool json_flag(const Json& obj, const char* key) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  return it != obj.end() && json_truthy(*it);
}

// The text member `key` of an object, or `fallback` when it is missing or not text.
template <typename Json>
std::string json_text(const Json& obj, const char* key, const std::string& fallback = {}) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  return (it != obj.end() && it->is_string()) ? it->template get<std::string>() : fallback;
}

// The texts of a list, passing over anything else; empty for a value that is not a list.
template <typename Json>
std::vector<std::string> json_texts(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (v.is_string()) out.push_back(v.template get<std::string>());
  }
  return out;
}

// The texts of the list member `key` of an object.
template <typename Json>
std::vector<std::string> json_texts(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it == obj.end() ? std::vector<std::string>{} : json_texts(*it);
}

}  // namespace common
