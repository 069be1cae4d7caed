// Assembling the overlay state: match facts, the chosen composition, grades, the triple alert,
// discover advice, sell order, pace, and the members of the shop grid, offers, coach, hero
// brain and matchup forecast.
#include "bg_overlay/state.h"

#include <chrono>
#include <map>

#include "bg_overlay/coach.h"
#include "bg_overlay/forecast.h"
#include "bg_overlay/offers.h"
#include "bg_overlay/shop_grid.h"
#include "common/text.h"
#include "synergy_engine/scoring.h"
#include "synergy_engine/sell_lock_pivot.h"

namespace bg_overlay {

namespace se = synergy_engine;

int64_t unix_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

const char* const kGuessOrder[] = {"Pirate Scaling", "Murloc Scaling",    "Demon Synergy",
                                   "Mech Synergy",   "Beast Scaling",     "Undead Scaling",
                                   "Dragon Scaling", "Elemental Scaling", "Quilboar Gems",
                                   "Naga Scaling",   "Battlecry Scaling", "Deathrattle Scaling",
                                   "Back to Back",   "Trigger Abuse"};

const char* const kKeywordFlags[] = {"divine_shield", "taunt",    "poisonous", "venomous",
                                     "reborn",        "magnetic", "windfury"};

Json or_null(const Json& v) { return v; }

Json text_list_or_empty(const Json& v) {
  if (!v.is_array()) return Json::array();
  return v;
}

Json map_or_empty(const Json& v) { return v.is_object() ? v : Json::object(); }

bool flag_or_false(const Json& v) { return v.is_boolean() && v.get<bool>(); }

std::string grade_for(const OverlayContext& ctx, const std::string& name,
                      const std::optional<std::string>& comp) {
  return comp ? ctx.grader.classify_card_for_comp(name, *comp) : std::string("fill");
}

long long displayed_health(const OverlayContext& ctx, const Json& snap) {
  long long health = whole_number(member(snap, "health")).value_or(30);
  if (member(snap, "health").is_null()) health = 30;
  if (flag_or_false(member(snap, "armor_confirmed"))) return health;
  const Json& hero = member(snap, "hero");
  if (hero.is_string()) {
    const Json& rec = member(ctx.tables._HERO_DB, hero.get_ref<const std::string&>().c_str());
    if (auto a = whole_number(member(rec, "armor"))) health += *a;
  }
  return health;
}

}  // namespace

std::optional<std::string> _guess_best_comp(const OverlayContext& ctx,
                                            const std::vector<std::string>& board) {
  if (board.empty()) return std::nullopt;
  std::optional<std::string> best;
  int best_points = 0;
  for (const char* comp : kGuessOrder) {
    int points = 0;
    for (const auto& card : board) {
      std::string g = ctx.grader.classify_card_for_comp(card, comp);
      if (g == "core") points += 3;
      if (g == "support") points += 1;
    }
    if (points > best_points) {
      best_points = points;
      best = comp;
    }
  }
  return best;
}

Json _compute_triple_state(const Json& snapshot) {
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const auto& n : entry_names(member(snapshot, "hand"))) {
    if (counts[n]++ == 0) order.push_back(n);
  }
  for (auto [need, state, prefix] :
       {std::tuple{3, "triple", "TRIPLE READY: "}, std::tuple{2, "pair", "Pair: "}}) {
    for (const auto& n : order) {
      if (counts[n] >= need) return Json{{"state", state}, {"message", prefix + n}};
    }
  }
  return Json{{"state", "idle"}, {"message", ""}};
}

Json _build_discover(const OverlayContext& ctx, const Json& snapshot,
                     const std::optional<std::string>& comp_name) {
  const Json& ev = member(snapshot, "discover_event");
  const Json& status = member(ev, "status");
  if (!ev.is_object() || ev.empty() || !status.is_string() || status == "none") {
    return Json{{"active", false}};
  }
  std::vector<std::string> choices = entry_names(member(ev, "choices"));
  const Json& src = member(ev, "source");
  std::string source = src.is_string() ? src.get<std::string>() : "auto";
  Json state{{"best_comp", comp_name.value_or("Battlecry Scaling")}, {"tavern_tier", 4}};
  try {
    if (!ctx.advisors.advise_discover) throw std::runtime_error("discover advisor not loaded");
    Json advice = ctx.advisors.advise_discover(state, choices, source);
    const Json& header = member(advice, "header");
    const Json& headline = member(advice, "headline");
    const Json& ranked = member(advice, "choices");
    return Json{{"active", true},
                {"source", source},
                {"header", header.is_null() ? Json("Discover") : header},
                {"headline", headline.is_null() ? Json("") : headline},
                {"choices", ranked.is_null() ? Json::array() : ranked}};
  } catch (const std::exception& e) {
    Json plain = Json::array();
    for (const auto& n : choices)
      plain.push_back(Json{{"name", n}, {"tag", "fill"}, {"reason", ""}});
    return Json{{"active", true},
                {"source", source},
                {"header", "Discover"},
                {"headline", std::string("(advisor error: ") + e.what() + ")"},
                {"choices", plain}};
  }
}

Json _build_pace(const Json& meta) {
  const Json& g = member(meta, "gold");
  const Json& m = member(meta, "max_gold");
  std::string label = kNoComp;
  if (g.is_number() && m.is_number() && m.get<double>() != 0.0) {
    double r = g.get<double>() / m.get<double>();
    label = r >= 0.9 ? "Ahead" : (r <= 0.4 ? "Behind" : "On pace");
  }
  return Json{{"label", label}, {"gold", g}, {"max_gold", m}, {"tier", member(meta, "tier")}};
}

Json build_state(const OverlayContext& ctx, const std::optional<hs_log_reader::MatchSnapshot>& s) {
  return build_state(ctx, s ? s->to_json() : Json());
}

Json no_snapshot_state() { return Json{{"meta", Json::object()}, {"error", "no snapshot yet"}}; }

Json waiting_member(const std::string& looking_in, const std::string& log_config) {
  return Json{
      {"message", "waiting for the game"}, {"looking_in", looking_in}, {"log_config", log_config}};
}

Json with_waiting(Json state, const Json& waiting) {
  if (waiting.is_null() || state != no_snapshot_state()) return state;
  state["waiting"] = waiting;
  return state;
}

Json build_state(const OverlayContext& ctx, const Json& snap) {
  if (snap.is_null() || (snap.is_object() && snap.empty())) return no_snapshot_state();
  // Step 1: inputs.
  const Json& snap_meta = member(snap, "_meta");
  const Json& raw_mode = member(snap, "mode");
  std::string mode = raw_mode.is_string() && !raw_mode.get_ref<const std::string&>().empty()
                         ? common::to_lower_ascii(raw_mode.get<std::string>())
                         : "solo";
  Json gold = member(snap, "gold");
  Json max_gold = member(snap, "max_gold");
  if (max_gold.is_null()) max_gold = 0;
  long long tier = whole_number(member(snap, "tavern_tier")).value_or(1);
  Json active_tribes = text_list_or_empty(member(snap, "active_tribes"));
  std::vector<std::string> tribes;
  for (const auto& t : active_tribes) {
    if (t.is_string()) tribes.push_back(t);
  }
  const Json& raw_board = member(snap, "board");
  std::vector<std::string> board_names = entry_names(raw_board);
  std::vector<std::string> hand_names = entry_names(member(snap, "hand"));
  std::vector<std::string> shop_names = entry_names(member(snap, "shop"));

  // Step 2: the chosen composition.
  std::optional<std::string> comp;
  std::vector<se::CompScoreRow> rows;
  bool scored = false;
  try {
    nlohmann::json state{{"board", board_names},   {"shop", shop_names},
                         {"hand", hand_names},     {"tier", tier},
                         {"gold", to_plain(gold)}, {"max_gold", to_plain(max_gold)},
                         {"mode", mode},           {"active_tribes", tribes}};
    rows = ctx.score ? ctx.score(state) : se::build_comp_scores(ctx.engine, state);
    scored = true;
    for (const auto& r : rows) {
      if (!r.filtered_by_tribes) {
        comp = r.name;
        break;
      }
    }
  } catch (...) {
    rows.clear();
  }
  if (!scored) comp = _guess_best_comp(ctx, board_names);
  bool locked = false;
  try {
    if (auto l = se::detect_locked_comp(ctx.grader, board_names, rows)) {
      comp = *l;
      locked = true;
    }
  } catch (...) {
  }
  auto user_lock = ctx.user.comp_lock();
  if (user_lock) comp = user_lock;

  // Step 3: grading.
  Json board = Json::array();
  if (raw_board.is_array()) {
    for (const auto& e : raw_board) {
      Json entry;
      if (e.is_object()) {
        entry = e;
      } else {
        entry = Json{{"name", entry_name(e)}, {"atk", 0}, {"hp", 0}};
        for (const char* f : kKeywordFlags) entry[f] = false;
      }
      entry["grade"] = grade_for(ctx, entry_name(e), comp);
      board.push_back(std::move(entry));
    }
  }
  Json shop = Json::array();
  for (const auto& n : shop_names)
    shop.push_back(Json{{"name", n}, {"grade", grade_for(ctx, n, comp)}});

  // Steps 4 to 8.
  long long health = displayed_health(ctx, snap);
  Json triple = _compute_triple_state(snap);
  Json sells = Json::array();
  if (comp) {
    try {
      auto order = se::sell_order(
          ctx.grader, to_plain(raw_board.is_array() ? raw_board : Json::array()), *comp);
      for (size_t i = 0; i < order.size() && i < 3; ++i) {
        sells.push_back(Json{{"name", order[i].card.empty() ? "?" : order[i].card},
                             {"tag", order[i].tag.empty() ? "fill" : order[i].tag}});
      }
    } catch (...) {
      sells = Json::array();
    }
  }
  Json discover = _build_discover(ctx, snap, comp);

  // Step 10: assembly in member order.
  const auto selected = ctx.user.selected_tribe();
  Json out = Json::object();
  Json meta{{"turn", member(snap, "turn")},
            {"display_turn", _hs_display_turn(member(snap, "turn"), member(snap, "phase"))},
            {"game_number", whole_number(member(snap_meta, "game_number")).value_or(1)},
            {"mode", mode},
            {"timestamp", ctx.now ? ctx.now() : unix_seconds()},
            {"hero", member(snap, "hero")},
            {"phase", member(snap, "phase").is_null() ? Json("unknown") : member(snap, "phase")},
            {"game_over", flag_or_false(member(snap_meta, "game_over"))},
            {"gold", gold},
            {"max_gold", max_gold},
            {"tier", tier},
            {"health", health},
            {"total_hp_raw", member(snap, "total_hp_raw")},
            {"armor", 0},
            {"armor_confirmed", flag_or_false(member(snap, "armor_confirmed"))},
            {"leaderboard_place", member(snap, "leaderboard_place")},
            {"active_tribes", active_tribes},
            {"selected_tribe", selected ? Json(*selected) : Json()},
            {"all_player_tiers", map_or_empty(member(snap, "all_player_tiers"))},
            {"all_player_hps", map_or_empty(member(snap, "all_player_hps"))},
            {"friendly_pid", member(snap, "friendly_pid")},
            {"friendly_name", member(snap, "friendly_name")},
            {"enemy_info", member(snap, "enemy_info")},
            {"player_eliminated", flag_or_false(member(snap, "player_eliminated"))}};
  out["meta"] = meta;
  out["triple"] = triple;
  out["best_comp"] = Json{{"name", comp ? Json(*comp) : Json(kNoComp)},
                          {"score", nullptr},
                          {"locked", locked},
                          {"cc_lock_active", user_lock.has_value()},
                          {"cc_lock_comp", user_lock ? Json(*user_lock) : Json()}};
  out["board"] = board;
  out["shop"] = shop;
  Json grid = Json::array();
  for (const auto& s : build_shop_grid(ctx, shop_names, comp, snap)) grid.push_back(s.to_json());
  out["shop_grid"] = grid;
  out["stt"] = _build_stt(ctx, snap, shop_names, comp, tribes, board).to_json();
  out["coach"] = _build_coach(ctx, board, tribes, comp);
  if (flag_or_false(meta["game_over"])) {
    out["hero_brain"] = Json{{"known", false}, {"hero", kNoComp}, {"reason", "between games"}};
  } else {
    const Json& hero = member(snap, "hero");
    const Json& skin = member(snap, "hero_skin");
    out["hero_brain"] = _build_hero_brain(
        ctx, hero.is_string() ? std::optional<std::string>(hero.get<std::string>()) : std::nullopt,
        tribes,
        skin.is_string() ? std::optional<std::string>(skin.get<std::string>()) : std::nullopt);
  }
  out["discover"] = discover;
  out["sell_order"] = sells;
  out["pace"] = _build_pace(meta);
  const Json& threats = member(snap, "threats");
  out["threats"] = threats.is_null() ? Json::array() : threats;
  const Json& enemy_board = member(snap, "enemy_board");
  out["enemy_board"] = enemy_board.is_null() ? Json::array() : enemy_board;
  out["enemy_info"] = or_null(member(snap, "enemy_info"));
  Json forecast = Json::array();
  for (const auto& r : _build_matchup_forecast(ctx, board, tribes)) forecast.push_back(r.to_json());
  out["matchup_forecast"] = forecast;
  const Json& pred = member(snap, "combat_prediction");
  out["combat_prediction"] = (pred.is_object() && !pred.empty()) ? pred : Json::object();
  out["pool_prob"] = ctx.tables._SHOP_PROB_DB;
  return out;
}

}  // namespace bg_overlay
