// Reading, checking and completing the game's log.config, and where it lives.
#include "hs_log_reader/log_config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "common/os_text.h"
#include "hs_log_reader/log_places.h"

namespace hs_log_reader {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A setting's value counts when it reads as the game reads it: the number exactly, a truth
// value in any case.
bool value_ok(const PowerSetting& s, std::string_view value) {
  return std::string_view(s.value) == "1" ? value == "1" : iequals(value, s.value);
}

std::string setting_text(const PowerSetting& s) { return std::string(s.key) + "=" + s.value; }

// One line of the file, split into what it says and its line break.
struct Line {
  std::string_view body;  // without the line break
  std::string_view eol;   // "\n", "\r\n" or empty for an unterminated last line
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t body_end = end;
    if (body_end > start && text[body_end - 1] == '\r') --body_end;
    size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    out.push_back({text.substr(start, body_end - start), text.substr(body_end, next - body_end)});
    start = next;
  }
  return out;
}

// What a line of the file is: a section header, a key line, or anything else.
struct Parsed {
  std::optional<std::string_view> section;
  std::optional<std::string_view> key;
  std::string_view value;
};

Parsed parse(std::string_view body) {
  Parsed p;
  // Notepad may begin the file with a byte-order mark.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  std::string_view t = trim(body);
  if (t.empty() || t.front() == ';' || t.front() == '#') return p;
  if (t.front() == '[') {
    size_t close = t.find(']');
    if (close != std::string_view::npos) p.section = trim(t.substr(1, close - 1));
    return p;
  }
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return p;
  p.key = trim(t.substr(0, eq));
  p.value = trim(t.substr(eq + 1));
  return p;
}

const PowerSetting* required_for(std::string_view key) {
  for (const auto& s : required_power_settings()) {
    if (iequals(key, s.key)) return &s;
  }
  return nullptr;
}

std::string error_text(const std::error_code& ec) { return ec.message(); }

// Writes `text` to `target` through a temporary file beside it and one rename, so the game
// never sees half a file.
void replace_atomically(const fs::path& target, const std::string& text, common::Env& env) {
  fs::path tmp = target;
  tmp += ".bgkestrel-tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(common::path_to_utf8(tmp) + ": cannot be written");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      throw std::runtime_error(common::path_to_utf8(tmp) + ": write failed");
    }
  }
  // The text is on the disk before the rename makes it the file.
  env.sync_file(tmp);
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    throw std::runtime_error(common::path_to_utf8(target) + ": " + error_text(ec));
  }
}

// The first free backup name beside `file`.
fs::path backup_name(const fs::path& file) {
  fs::path base = file;
  base += ".bak";
  std::error_code ec;
  if (!fs::exists(base, ec)) return base;
  for (int i = 2;; ++i) {
    fs::path p = base;
    p += "." + std::to_string(i);
    if (!fs::exists(p, ec)) return p;
  }
}

}  // namespace

const std::vector<PowerSetting>& required_power_settings() {
  static const std::vector<PowerSetting> kSettings = {
      {"LogLevel", "1"}, {"FilePrinting", "True"}, {"Verbose", "True"}};
  return kSettings;
}

std::optional<fs::path> windows_settings_folder(
    const std::function<std::optional<std::string>(const char*)>& env) {
  if (auto local = env("LOCALAPPDATA")) {
    return common::path_from_utf8(*local) / "Blizzard" / "Hearthstone";
  }
  if (auto profile = env("USERPROFILE")) {
    return common::path_from_utf8(*profile) / "AppData" / "Local" / "Blizzard" / "Hearthstone";
  }
  return std::nullopt;
}

std::vector<fs::path> game_settings_folders(const std::optional<fs::path>& prefix,
                                            common::Env& env) {
  std::vector<fs::path> out;
  if (env.windows() && !prefix) {
    if (auto f = windows_settings_folder([&](const char* name) { return env.var(name); })) {
      out.push_back(*f);
    }
    return out;
  }
  std::vector<fs::path> prefixes = prefix ? std::vector<fs::path>{*prefix} : wine_prefixes(env);
  for (const auto& pfx : prefixes) {
    for (const auto& user : prefix_users(pfx, env)) {
      fs::path settings = user / "AppData" / "Local" / "Blizzard" / "Hearthstone";
      fs::path logs_parent =
          user / "AppData" / "LocalLow" / "Blizzard Entertainment" / "Hearthstone";
      if (env.is_directory(settings) || env.is_directory(logs_parent)) out.push_back(settings);
    }
  }
  return out;
}

LogConfigCheck check_log_config_text(std::string_view text) {
  LogConfigCheck c;
  const auto& required = required_power_settings();
  std::vector<std::optional<bool>> last(required.size());  // the last value seen, right or not
  bool in_power = false;
  for (const auto& line : split_lines(text)) {
    Parsed p = parse(line.body);
    if (p.section) {
      in_power = *p.section == "Power";
      c.has_power_section = c.has_power_section || in_power;
      continue;
    }
    if (!in_power || !p.key) continue;
    for (size_t i = 0; i < required.size(); ++i) {
      if (iequals(*p.key, required[i].key)) last[i] = value_ok(required[i], p.value);
    }
  }
  for (size_t i = 0; i < required.size(); ++i) {
    if (!last[i].value_or(false)) c.missing.push_back(setting_text(required[i]));
  }
  return c;
}

std::string complete_log_config_text(std::string_view text) {
  const auto& required = required_power_settings();
  std::vector<Line> lines = split_lines(text);
  const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

  std::vector<bool> present(required.size(), false);
  std::optional<size_t> insert_after;  // the last header or key line of the first [Power]
  bool in_power = false;
  bool first_power_done = false;
  std::vector<std::string> bodies;
  bodies.reserve(lines.size());
  for (const auto& l : lines) bodies.emplace_back(l.body);
  for (size_t i = 0; i < lines.size(); ++i) {
    Parsed p = parse(lines[i].body);
    if (p.section) {
      if (in_power) first_power_done = true;
      in_power = *p.section == "Power";
      if (in_power && !first_power_done) insert_after = i;
      continue;
    }
    if (!in_power || !p.key) continue;
    if (!first_power_done) insert_after = i;
    if (const PowerSetting* s = required_for(*p.key)) {
      present[static_cast<size_t>(s - required.data())] = true;
      if (!value_ok(*s, p.value)) bodies[i] = setting_text(*s);
    }
  }

  std::string out;
  bool any_missing = false;
  for (bool p : present) any_missing = any_missing || !p;
  auto emit_missing = [&] {
    for (size_t k = 0; k < required.size(); ++k) {
      if (!present[k]) out += setting_text(required[k]) + eol;
    }
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    out += bodies[i];
    out += lines[i].eol;
    if (insert_after == i && any_missing) {
      if (lines[i].eol.empty()) out += eol;  // an unterminated last line
      emit_missing();
    }
  }
  if (!insert_after) {
    if (!out.empty()) {
      if (out.back() != '\n') out += eol;
      if (!trim(lines.back().body).empty()) out += eol;  // a blank line before the new section
    }
    out += "[Power]" + eol;
    emit_missing();
  }
  return out;
}

std::string log_config_problem(const std::vector<fs::path>& folders, common::Env& env) {
  if (folders.empty()) {
    return "No Hearthstone settings folder was found, so no log.config switches power logging "
           "on and the game writes no Power.log: start the game once, then run `bgkestrel "
           "setup-logging` and restart it.";
  }
  const std::string fix = "run `bgkestrel setup-logging` and restart the game.";
  std::string first;
  for (const auto& folder : folders) {
    fs::path file = folder / kLogConfigName;
    auto text = env.read_file(file);
    std::string problem;
    if (!text) {
      problem = common::path_to_utf8(file) + " is missing, so the game writes no Power.log; " + fix;
    } else {
      LogConfigCheck c = check_log_config_text(*text);
      if (c.complete()) return "";
      if (!c.has_power_section) {
        problem = common::path_to_utf8(file) +
                  " has no [Power] section (LogLevel=1, FilePrinting=True, Verbose=True), so the "
                  "game writes no Power.log; " +
                  fix;
      } else {
        std::string list;
        for (size_t i = 0; i < c.missing.size(); ++i) {
          if (i) list += i + 1 == c.missing.size() ? " and " : ", ";
          list += c.missing[i];
        }
        problem = common::path_to_utf8(file);
        problem += " lacks ";
        problem += list;
        problem += " in its [Power] section, so the game writes no Power.log; ";
        problem += fix;
      }
    }
    if (first.empty()) first = problem;
  }
  return first;
}

LogConfigSetup setup_log_config(const fs::path& folder, common::Env& env) {
  LogConfigSetup r;
  r.file = folder / kLogConfigName;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error(common::path_to_utf8(folder) + ": " + error_text(ec));
  bool exists = fs::exists(r.file, ec);
  std::string old;
  if (exists) {
    if (!fs::is_regular_file(r.file, ec)) {
      throw std::runtime_error(common::path_to_utf8(r.file) + ": not a regular file");
    }
    auto text = env.read_file(r.file);
    if (!text) throw std::runtime_error(common::path_to_utf8(r.file) + ": cannot be read");
    old = std::move(*text);
  }
  LogConfigCheck before = check_log_config_text(old);
  if (exists && before.complete()) {
    r.action = "unchanged";
    return r;
  }
  r.added = before.missing;
  std::string updated = complete_log_config_text(old);
  if (exists) {
    fs::path backup = backup_name(r.file);
    fs::copy_file(r.file, backup, ec);
    if (ec) throw std::runtime_error(common::path_to_utf8(backup) + ": " + error_text(ec));
    r.backup = backup;
  }
  replace_atomically(r.file, updated, env);
  r.action = exists ? "completed" : "created";
  return r;
}

}  // namespace hs_log_reader
