// The shared data-file search and the one-line reports of broken data files.
#include "common/data_file.h"

#include <mutex>
#include <set>
#include <system_error>

#include "common/console.h"
#include "common/data_search.h"
#include "common/json_read.h"
#include "common/text.h"

namespace common {

std::vector<std::filesystem::path> shared_data_paths(std::string_view file_name,
                                                     const Folders& folders) {
  return search_paths(PlaceList::kSixPlace, file_name, folders);
}

std::optional<std::filesystem::path> find_shared_data_file(std::string_view file_name,
                                                           const Folders& folders) {
  for (const auto& p : shared_data_paths(file_name, folders)) {
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p;
  }
  return std::nullopt;
}

void report_data_problem(std::string_view file_name, std::string_view problem,
                         std::string_view consequence) {
  std::string line;
  line.append(file_name).append(": ").append(problem);
  if (!consequence.empty()) line.append("; ").append(consequence);
  repair_utf8(line);
  static std::mutex mu;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!said.insert(line).second) return;
  }
  console_line(line);
}

std::optional<std::string> read_data_text(const std::filesystem::path& path, std::string& problem) {
  std::string why;
  auto text = read_text_file(path, &why);
  if (text) return text;
  if (why == "is missing") {
    problem.clear();
  } else if (why == "cannot be read") {
    problem = "unreadable";
  } else {
    problem = why.rfind("is ", 0) == 0 ? why.substr(3) : why;
  }
  return std::nullopt;
}

}  // namespace common
