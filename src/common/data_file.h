// Reading one data file for one reader: the copy every reader of that file agrees on, and one
// plain line at start when that copy is present but broken, naming the file, the problem and
// what the reader does without it.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/folders.h"

namespace common {

// The places a data file is looked for when several readers share it, in order: the
// six-place search (resource, resource/data, working, working/data, fallback,
// fallback/data). It holds every place of the four- and three-place searches in their order,
// so a reader that found a copy before still finds it, and readers of one file never read
// different copies.
std::vector<std::filesystem::path> shared_data_paths(std::string_view file_name,
                                                     const Folders& folders);

// The first place of `shared_data_paths` where something by that name exists, broken or not,
// or absent: what tells a reader whose file is required a missing file from a broken one.
std::optional<std::filesystem::path> find_shared_data_file(std::string_view file_name,
                                                           const Folders& folders);

// What a reader needs of a file's top level.
// kFilled: a list or a map holding at least one entry (a card file with no cards is broken).
enum class JsonShape { kAny, kObject, kArray, kFilled };

// The JSON kinds a member may be required to have.
enum class JsonKind { kObject, kArray, kText, kNumber, kInteger, kBool };

// Prints "FILE: PROBLEM; CONSEQUENCE" as one console line; the same line is printed once per
// process however many readers meet the same problem.
void report_data_problem(std::string_view file_name, std::string_view problem,
                         std::string_view consequence);

// The text of a copy at `path`, or absent with `problem` set to why ("a directory", "not a
// regular file", "larger than 16 MB", "unreadable"); `problem` stays empty when nothing
// exists there.
std::optional<std::string> read_data_text(const std::filesystem::path& path, std::string& problem);

// The problem of a parsed document with `shape` ("not a JSON object", ...), or empty.
template <typename Json>
std::string shape_problem(const Json& doc, JsonShape shape) {
  switch (shape) {
    case JsonShape::kAny:
      return "";
    case JsonShape::kObject:
      return doc.is_object() ? "" : "not a JSON object";
    case JsonShape::kArray:
      return doc.is_array() ? "" : "not a JSON array";
    case JsonShape::kFilled:
      if (!doc.is_object() && !doc.is_array()) return "neither a JSON list nor a JSON object";
      return doc.empty() ? "holds no entries" : "";
  }
  return "";
}

// One copy parsed (`Json` is nlohmann::json or nlohmann::ordered_json, for readers that keep
// the file's order), silently: absent with `problem` set when it is present but broken,
// absent with `problem` empty when nothing exists there.
template <typename Json = nlohmann::json>
std::optional<Json> parse_data_copy(const std::filesystem::path& path, JsonShape shape,
                                    std::string& problem) {
  problem.clear();
  auto text = read_data_text(path, problem);
  if (!text) return std::nullopt;
  Json doc = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    problem = "not valid JSON";
    return std::nullopt;
  }
  problem = shape_problem(doc, shape);
  if (!problem.empty()) return std::nullopt;
  return doc;
}

// Reads the copy at `path` as the data file `file_name` for one reader: absent, with one
// reported line, when it is broken; absent and silent when the path is absent or nothing
// exists there.
template <typename Json = nlohmann::json>
std::optional<Json> read_data_file(const std::optional<std::filesystem::path>& path,
                                   std::string_view file_name, JsonShape shape,
                                   std::string_view consequence) {
  if (!path) return std::nullopt;
  std::string problem;
  auto doc = parse_data_copy<Json>(*path, shape, problem);
  if (!doc && !problem.empty()) report_data_problem(file_name, problem, consequence);
  return doc;
}

// The shared data file for one reader: the first copy in `shared_data_paths` that loads with
// `shape`. A broken copy before it is named in one line with the copy read instead; when no
// copy loads, the first broken one is named with `consequence` (the reader's stated default)
// and `problem`, when given, receives its problem. Every reader of a file therefore reads the
// same copy.
template <typename Json = nlohmann::json>
std::optional<Json> load_shared_data_file(const Folders& folders, std::string_view file_name,
                                          JsonShape shape, std::string_view consequence,
                                          std::string* problem = nullptr) {
  std::vector<std::pair<std::filesystem::path, std::string>> broken;
  for (const auto& p : shared_data_paths(file_name, folders)) {
    std::string why;
    auto doc = parse_data_copy<Json>(p, shape, why);
    if (doc) {
      for (const auto& [bp, bwhy] : broken) {
        report_data_problem(file_name, bp.string() + ": " + bwhy,
                            "reading " + p.string() + " instead");
      }
      return doc;
    }
    if (!why.empty()) broken.emplace_back(p, why);
  }
  if (!broken.empty()) {
    report_data_problem(file_name, broken.front().second, consequence);
    if (problem) *problem = broken.front().second;
  }
  return std::nullopt;
}

// The problem with a value that should be of `kind` ("is not a JSON object", ...), or empty
// when it is of that kind.
template <typename Json>
std::string kind_problem(const Json& v, JsonKind kind) {
  switch (kind) {
    case JsonKind::kObject:
      return v.is_object() ? "" : "is not a JSON object";
    case JsonKind::kArray:
      return v.is_array() ? "" : "is not a JSON array";
    case JsonKind::kText:
      return v.is_string() ? "" : "is not text";
    case JsonKind::kNumber:
      return v.is_number() ? "" : "is not a number";
    case JsonKind::kInteger:
      return v.is_number_integer() ? "" : "is not a whole number";
    case JsonKind::kBool:
      return v.is_boolean() ? "" : "is not true or false";
  }
  return "";
}

// Checks the listed members of the object `doc` where present: the first of a wrong kind is
// reported ("member `cards` is not a JSON array; CONSEQUENCE") and false is answered.
template <typename Json>
bool check_data_members(const Json& doc, std::string_view file_name,
                        std::initializer_list<std::pair<const char*, JsonKind>> members,
                        std::string_view consequence) {
  if (!doc.is_object()) return true;
  for (const auto& [key, kind] : members) {
    auto it = doc.find(key);
    if (it == doc.end()) continue;
    std::string p = kind_problem(*it, kind);
    if (p.empty()) continue;
    report_data_problem(file_name, "member `" + std::string(key) + "` " + p, consequence);
    return false;
  }
  return true;
}

// Checks that every element of a list, or every member value of a table keyed by name
// (skipping keys that begin with "_", the files' notes), is of `kind`; when some are not,
// reports how many and the first of them, and answers false.
template <typename Json>
bool check_data_entries(const Json& doc, std::string_view file_name, JsonKind kind,
                        std::string_view consequence) {
  if (!doc.is_object() && !doc.is_array()) return true;
  size_t bad = 0;
  std::string first, first_problem;
  size_t index = 0;
  for (auto it = doc.begin(); it != doc.end(); ++it, ++index) {
    std::string key = doc.is_object() ? it.key() : "#" + std::to_string(index + 1);
    if (doc.is_object() && !key.empty() && key[0] == '_') continue;
    std::string p = kind_problem(*it, kind);
    if (p.empty()) continue;
    if (bad++ == 0) first = key, first_problem = p;
  }
  if (bad == 0) return true;
  std::string problem = "entry " + first + " " + first_problem;
  if (bad > 1) problem += " (and " + std::to_string(bad - 1) + " more)";
  report_data_problem(file_name, problem, consequence);
  return false;
}

}  // namespace common
