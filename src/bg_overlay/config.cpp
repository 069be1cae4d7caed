// Loading and saving overlay_config.json and writing JSON in the two text styles.
#include "bg_overlay/config.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/console.h"
#include "common/folders.h"
#include "common/json_read.h"

namespace bg_overlay {

const std::vector<std::string>& LAUNCH_LEFT() {
  static const std::vector<std::string> v = {"board_strength"};
  return v;
}
const std::vector<std::string>& LAUNCH_RIGHT() {
  static const std::vector<std::string> v = {"tier_up"};
  return v;
}

// Holds no modules_per_side; load_config adds that in memory through the launch lock, after these
// defaults have been saved.
Json default_config() {
  return Json{{"version", "1.0.0"}, {"preset", "solo"}, {"modules", Json::object()}};
}

std::filesystem::path choose_config_path(const std::filesystem::path& resource) {
  const auto folder = common::player_data_folder(resource);
  auto path = folder / "overlay_config.json";
  // Equal paths mean the program folder itself was chosen; otherwise the line also says why the
  // file lies elsewhere.
  if (folder == resource) {
    common::console_tagged("overlay", "settings file: " + path.string());
  } else {
    common::console_tagged("overlay", "settings file: " + path.string() + " (the program folder " +
                                          resource.string() + " cannot be written)");
  }
  return path;
}

void apply_launch_lock(Json& cfg) {
  if (!LAUNCH_LOCKED) return;
  // Needs an object or null, since indexing any other JSON type by key throws. A modules_per_side
  // of the wrong type is replaced; in a proper one, keys other than left and right survive.
  if (!cfg.contains("modules_per_side") || !cfg["modules_per_side"].is_object()) {
    cfg["modules_per_side"] = Json::object();
  }
  cfg["modules_per_side"]["left"] = names_json(LAUNCH_LEFT());
  cfg["modules_per_side"]["right"] = names_json(LAUNCH_RIGHT());
}

std::string config_text(const Json& cfg) {
  return common::json_dump(cfg, 2, /*ensure_ascii=*/true);
}

namespace {

// Recurses through containers and places the separators itself, leaving keys and scalars to
// json_dump: {"a":[1,2],"b":{}} comes out as {"a": [1, 2], "b": {}}.
void append_spaced(std::string& out, const Json& v) {
  if (v.is_object()) {
    if (v.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& [k, x] : v.items()) {
      if (!first) out += ", ";
      first = false;
      // Dumped as a JSON string so that quotes and non-ASCII characters in a key are escaped like
      // those in values.
      out += common::json_dump(Json(k), -1, true);
      out += ": ";
      append_spaced(out, x);
    }
    out += '}';
  } else if (v.is_array()) {
    if (v.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      append_spaced(out, v[i]);
    }
    out += ']';
  } else {
    out += common::json_dump(v, -1, true);
  }
}

}  // namespace

std::string script_json(const Json& value) {
  std::string out;
  out.reserve(4096);
  append_spaced(out, value);
  return out;
}

void save_config(const std::filesystem::path& path, const Json& cfg) {
  // Built before any file is opened, so a failure while dumping leaves the disk untouched.
  const std::string text = config_text(cfg);
  // One temporary name per writer, so two saves at once never share a half-written file.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path tmp = path;
  tmp += ".tmp" + std::to_string(counter.fetch_add(1)) + "_" +
         std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    // Binary mode keeps the line ends as written. The enclosing block closes the stream before the
    // rename, which Windows can refuse for an open file.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Pushes buffered bytes out now, so a full disk shows in the check below and not unseen in the
    // destructor.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw std::runtime_error("cannot write " + tmp.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    // Uses its own error code so that ec still holds the rename's message for the throw.
    std::filesystem::remove(tmp, ignored);
    throw std::runtime_error("cannot replace " + path.string() + ": " + ec.message());
  }
}

Json load_config(const std::filesystem::path& path) {
  std::error_code ec;
  Json cfg;
  if (!std::filesystem::exists(path, ec)) {
    cfg = default_config();
    save_config(path, cfg);
  } else {
    std::string problem;
    auto text = common::read_text_file(path, &problem);
    if (!text) throw std::runtime_error("cannot read " + path.string() + ": it " + problem);
    cfg = Json::parse(*text);
  }
  // Text such as [] or 3 parses without error, so the type is checked here, before the launch lock
  // indexes by key.
  if (!cfg.is_object()) throw std::runtime_error(path.string() + " is not a JSON object");
  // Changes only the returned map; the file keeps its own module lists until a later save.
  apply_launch_lock(cfg);
  return cfg;
}

}  // namespace bg_overlay
