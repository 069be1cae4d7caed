// Real match-up forecasts: outcome counts, damage histograms and lethal chances.
#include "combat_engine/board_forecast.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "combat_engine/simulator.h"

namespace combat_engine {

// Dead units stay in the array with their flag set, so they add 0 here. With tier 5 and living
// units of tiers 3 and 6 the sum is 14, and a cap of 10 brings it down to 10.
int combat_damage(const Board& board, int tier, int cap) {
  int d = tier;
  for (int i = 0; i < board.size; ++i) {
    const Unit& u = board.units[i];
    d += u.dead ? 0 : u.card->tier;
  }
  return cap > 0 ? std::min(d, cap) : d;
}

// Adds the histograms bucket by bucket. Each combat puts exactly one count into `dealt` and one
// into `taken`, so both histograms still sum to `iterations` after a merge.
void BoardForecast::merge(const BoardForecast& o) {
  iterations += o.iterations;
  wins += o.wins;
  ties += o.ties;
  losses += o.losses;
  lethal_dealt += o.lethal_dealt;
  lethal_taken += o.lethal_taken;
  for (int i = 0; i <= kMaxDamage; ++i) {
    dealt[i] += o.dealt[i];
    taken[i] += o.taken[i];
  }
}

namespace {

double pct(int count, int total) { return total > 0 ? _rate(count, total) : 0.0; }

double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

// The mean runs over all combats, including those in bucket 0. Six combats at 0 and four at 10
// give 40 / 10 = 4. Damage above kMaxDamage counts as 63, since only its bucket is known here.
double mean_of(const std::array<int, BoardForecast::kMaxDamage + 1>& h, int total) {
  if (total <= 0) return 0;
  double sum = 0;
  for (int i = 0; i <= BoardForecast::kMaxDamage; ++i) sum += static_cast<double>(i) * h[i];
  return sum / total;
}

// Scans down from the top bucket and stops before 0, because an empty histogram and one with only
// bucket 0 filled both give 0.
int max_of(const std::array<int, BoardForecast::kMaxDamage + 1>& h) {
  for (int i = BoardForecast::kMaxDamage; i > 0; --i) {
    if (h[i] > 0) return i;
  }
  return 0;
}

// Keys go in by rising damage and ordered_json keeps insertion order; a map sorted by its string
// keys would put "10" before "2".
nlohmann::ordered_json histogram_json(const std::array<int, BoardForecast::kMaxDamage + 1>& h) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (int i = 0; i <= BoardForecast::kMaxDamage; ++i) {
    if (h[i] > 0) out[std::to_string(i)] = h[i];
  }
  return out;
}

}  // namespace

double BoardForecast::win_pct() const { return pct(wins, iterations); }
double BoardForecast::tie_pct() const { return pct(ties, iterations); }
double BoardForecast::loss_pct() const { return pct(losses, iterations); }
double BoardForecast::mean_dealt() const { return mean_of(dealt, iterations); }
double BoardForecast::mean_taken() const { return mean_of(taken, iterations); }
int BoardForecast::max_dealt() const { return max_of(dealt); }
int BoardForecast::max_taken() const { return max_of(taken); }
double BoardForecast::lethal_dealt_pct() const { return pct(lethal_dealt, iterations); }
double BoardForecast::lethal_taken_pct() const { return pct(lethal_taken, iterations); }

// With no combats the interval is the whole range. For 50 wins in 100 the centre is 0.5 and the
// half width about 0.096, giving 40.4 to 59.6. Zero wins in 100 still give an upper bound of about
// 3.7, where a plain normal interval would shrink to nothing.
std::pair<double, double> BoardForecast::win_interval() const {
  if (iterations <= 0) return {0.0, 100.0};
  // `n` is a double, so `wins / n` is not an integer division.
  const double n = iterations, p = wins / n, z = 1.96, z2 = z * z;
  const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
  return {one_decimal(100 * std::max(0.0, centre - half)),
          one_decimal(100 * std::min(1.0, centre + half))};
}

nlohmann::ordered_json BoardForecast::summary_json() const {
  auto [lo, hi] = win_interval();
  // A braced pair that starts with a string becomes an object member, while {lo, hi} starts with a
  // number and so becomes a two-element array.
  return {{"iterations", iterations},
          {"win", win_pct()},
          {"tie", tie_pct()},
          {"loss", loss_pct()},
          {"win_ci", {lo, hi}},
          {"damage_dealt", {{"mean", one_decimal(mean_dealt())}, {"max", max_dealt()}}},
          {"damage_taken", {{"mean", one_decimal(mean_taken())}, {"max", max_taken()}}},
          {"lethal_dealt", lethal_dealt_pct()},
          {"lethal_taken", lethal_taken_pct()}};
}

nlohmann::ordered_json BoardForecast::distribution_json() const {
  return {{"dealt", histogram_json(dealt)}, {"taken", histogram_json(taken)}};
}

BoardEntry card_entry(const CombatKnowledge& k, const std::string& name, bool golden) {
  const CardProfile& p = k.profile(name);
  BoardEntry e;
  e.name = name;
  e.atk = golden ? p.atk * 2 : p.atk;
  e.health = golden ? p.health * 2 : p.health;
  e.golden = golden;
  e.divine_shield = p.divine_shield;
  e.taunt = p.taunt;
  e.reborn = p.reborn;
  e.windfury = p.windfury;
  e.venomous = p.venomous;
  e.cleave = p.cleave;
  return e;
}

namespace {

// The largest stat a board entry may give; far above any real board, far below overflow.
constexpr int kMaxStat = 1000000;

// A missing key and a value that is not a boolean both read as false, so 1 or "true" does not set
// a flag.
bool flag_of(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// `alt` is looked up only when `key` is absent. A null under `key` gives the fallback even if
// `alt` holds a number.
int stat_of(const nlohmann::json& j, const char* key, const char* alt, int fallback) {
  auto it = j.find(key);
  if (it == j.end() && alt) it = j.find(alt);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number())
    throw std::invalid_argument(std::string("board entry ") + key + " is not a number");
  const double v = it->get<double>();
  // Written as a negated range test so that NaN, which fails every comparison, is rejected too. It
  // must come before the cast, because converting a double that does not fit an int is undefined.
  if (!(v >= 0 && v <= kMaxStat))
    throw std::invalid_argument(std::string("board entry ") + key + " is out of range");
  // A fraction is cut off: 4.9 becomes 4.
  return static_cast<int>(v);
}

// Seven characters are just enough for kMaxStat. The whole text must be consumed, so "12a" fails
// although from_chars has already written 12 to `out`; callers must not use `out` after false.
bool read_stat(std::string_view t, int& out) {
  if (t.empty() || t.size() > 7) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && out >= 0 && out <= kMaxStat;
}

}  // namespace

BoardEntry entry_from_json(const CombatKnowledge& k, const nlohmann::json& j) {
  if (j.is_string()) return card_entry(k, j.get<std::string>());
  if (!j.is_object()) throw std::invalid_argument("a board entry is a card name or a map");
  auto n = j.find("name");
  if (n == j.end() || !n->is_string() || n->get_ref<const std::string&>().empty()) {
    throw std::invalid_argument("a board entry has no card name");
  }
  // The golden flag is read first because it doubles the base stats that serve as fallbacks below;
  // stats given in the map are taken as they stand.
  BoardEntry e = card_entry(k, n->get<std::string>(), flag_of(j, "golden"));
  e.atk = stat_of(j, "atk", "attack", e.atk);
  e.health = stat_of(j, "hp", "health", e.health);
  // From here the map's flags replace the card's own keywords, so a keyword left out of the map is
  // off.
  e.divine_shield = flag_of(j, "divine_shield");
  e.taunt = flag_of(j, "taunt");
  e.reborn = flag_of(j, "reborn");
  e.windfury = flag_of(j, "windfury");
  e.venomous = flag_of(j, "venomous") || flag_of(j, "poisonous");
  e.cleave = flag_of(j, "cleave");
  return e;
}

std::vector<BoardEntry> parse_board_text(const CombatKnowledge& k, const std::string& text) {
  std::vector<BoardEntry> out;
  size_t start = 0;
  // The last segment sets `start` to size + 1, which ends the loop. Empty text passes once with no
  // words and returns an empty board.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    std::vector<std::string_view> words;
    std::string_view seg(text.data() + start, bar - start);
    for (size_t i = 0; i < seg.size();) {
      while (i < seg.size() && seg[i] == ' ') ++i;
      size_t j = i;
      while (j < seg.size() && seg[j] != ' ') ++j;
      if (j > i) words.push_back(seg.substr(i, j - i));
      i = j;
    }
    start = bar + 1;
    if (words.empty()) continue;
    // The stat pair is the first word with a slash and a digit; the words before it name the
    // card, the words after it are keywords.
    size_t at = words.size();
    // `at` equal to words.size() means no pair found yet. "Tavern Tempest 19/14 ds taunt" gives at
    // = 2.
    for (size_t w = 0; w < words.size() && at == words.size(); ++w) {
      const auto word = words[w];
      if (word.find('/') != std::string_view::npos &&
          std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        at = w;
      }
    }
    std::string name;
    // Without a stat pair every word joins the name, so a keyword is recognised only after a pair.
    for (size_t w = 0; w < at; ++w) name += (w ? " " : "") + std::string(words[w]);
    if (name.empty())
      throw std::invalid_argument("board entry without a card name: " + std::string(words[0]));
    if (at == words.size()) {
      out.push_back(card_entry(k, name));
      continue;
    }
    const auto pair = words[at];
    const size_t slash = pair.find('/');
    BoardEntry e = card_entry(k, name);
    // The split is at the first slash, so "3/4/5" leaves "4/5" as health and is refused.
    if (!read_stat(pair.substr(0, slash), e.atk) || !read_stat(pair.substr(slash + 1), e.health) ||
        e.health < 1) {
      throw std::invalid_argument("bad stat '" + std::string(pair) + "' for " + name +
                                  " (attack/health, health at least 1)");
    }
    // A stat pair means a live unit: the card's own keywords are dropped and only the words after
    // the pair count.
    e.divine_shield = e.taunt = e.reborn = e.windfury = e.venomous = false;
    e.cleave = false;
    for (size_t w = at + 1; w < words.size(); ++w) {
      const auto word = words[w];
      if (word == "ds") {
        e.divine_shield = true;
      } else if (word == "taunt") {
        e.taunt = true;
      } else if (word == "reborn") {
        e.reborn = true;
      } else if (word == "windfury") {
        e.windfury = true;
      } else if (word == "venomous" || word == "poisonous") {
        e.venomous = true;
      } else if (word == "cleave") {
        e.cleave = true;
      } else if (word == "golden") {
        // Sets the flag only; the written stats are not doubled, so "11/8 golden" stays 11/8.
        e.golden = true;
      } else {
        throw std::invalid_argument("unknown keyword '" + std::string(word) + "' for " + name +
                                    " (ds, taunt, reborn, windfury, venomous, poisonous, cleave, "
                                    "golden)");
      }
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Both lineups are held by reference and must outlive this object. The generator passed to the
// combat is a stand-by, since play sets its own before any fight.
BoardMatchup::BoardMatchup(const CombatKnowledge& k, const Lineup& friendly, const Lineup& enemy,
                           const CombatSetting& setting)
    : friendly_(friendly),
      enemy_(enemy),
      setting_(setting),
      combat_(std::make_unique<Combat>(k, default_rng())),
      start_(std::make_unique<Combat::Start>()) {
  combat_->take_start(friendly_, enemy_, *start_);
}

void BoardMatchup::play(int n, Rng& rng, BoardForecast& out) {
  // The combat keeps a pointer to `rng`, so a later call must set it again.
  combat_->set_rng(rng);
  const CombatSetting& s = setting_;
  for (int i = 0; i < n; ++i) {
    combat_->load_start(*start_);
    const Winner w = combat_->fight();
    ++out.iterations;
    if (w == Winner::kFriendly) {
      ++out.wins;
      const int d = combat_damage(combat_->board(kFriendly), s.friendly_tier, s.damage_cap);
      ++out.dealt[std::min(d, BoardForecast::kMaxDamage)];
      ++out.taken[0];
      // Lethal compares the full damage, not the bucket: 70 damage against 65 health lands in
      // bucket 63 and still counts.
      out.lethal_dealt += (s.enemy_health > 0 && d >= s.enemy_health) ? 1 : 0;
    } else if (w == Winner::kEnemy) {
      ++out.losses;
      const int d = combat_damage(combat_->board(kEnemy), s.enemy_tier, s.damage_cap);
      ++out.taken[std::min(d, BoardForecast::kMaxDamage)];
      ++out.dealt[0];
      out.lethal_taken += (s.friendly_health > 0 && d >= s.friendly_health) ? 1 : 0;
    } else {
      ++out.ties;
      ++out.dealt[0];
      ++out.taken[0];
    }
  }
}

BoardForecast forecast_boards(const CombatKnowledge& k, const Lineup& friendly, const Lineup& enemy,
                              const CombatSetting& setting, int iterations, Rng& rng, int threads) {
  BoardForecast total;
  if (iterations < 1) return total;
  // No more threads than combats, so each thread plays at least one.
  threads = std::clamp(threads, 1, iterations);
  if (threads == 1) {
    BoardMatchup(k, friendly, enemy, setting).play(iterations, rng, total);
    return total;
  }
  std::vector<uint64_t> seeds(threads);
  // Seeds are drawn here, before any thread starts, so they do not depend on scheduling.
  for (auto& s : seeds) s = rng.next();
  // Sized up front; each thread writes only its own element, so no lock is needed.
  std::vector<BoardForecast> parts(threads);
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    // The first threads take the remainder: 10 combats over 4 threads are 3, 3, 2 and 2.
    const int n = iterations / threads + (t < iterations % threads ? 1 : 0);
    // `t` and `n` are copied because they change or end with each pass; the rest is captured by
    // reference and outlives the threads, which are joined below.
    pool.emplace_back([&, t, n] {
      Rng r(seeds[t]);
      BoardMatchup(k, friendly, enemy, setting).play(n, r, parts[t]);
    });
  }
  // All threads must finish before their parts are read.
  for (auto& th : pool) th.join();
  for (const auto& p : parts) total.merge(p);
  return total;
}

}  // namespace combat_engine
