// Assembling the overlay state: match facts, the chosen composition, grades, the triple alert,
// discover advice, sell order, pace, and the members of the shop grid, offers, coach, hero
// brain and matchup forecast.
#include "bg_overlay/state.h"

#include <chrono>
#include <map>

#include "bg_overlay/cards.h"
#include "bg_overlay/coach.h"
#include "bg_overlay/contained.h"
#include "bg_overlay/forecast.h"
#include "bg_overlay/offers.h"
#include "bg_overlay/shop_grid.h"
#include "common/text.h"
#include "hero_power_advisor/discover_advice.h"
#include "synergy_engine/scoring.h"
#include "synergy_engine/sell_lock_pivot.h"

namespace bg_overlay {

namespace se = synergy_engine;
using hs_log_reader::MatchSnapshot;

// Turns one match snapshot into the JSON state the overlay's pages show. build_state first reads
// the snapshot into Inputs, then settles on one composition, and that name steers the grades, sell
// order, discover advice, shop grid and coach. Scoring, lock detection, sell order and discover
// advice each catch their own exceptions, so a failure there costs that part and not the whole
// state. The meta member has to be assembled before the pace and the enemy info, which are read
// back out of it. With no snapshot, a small fixed document takes the place of the state, and
// with_waiting can add a waiting note to it.
int64_t unix_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// The order matters: _guess_best_comp keeps the earlier entry when two compositions earn the same
// points.
const char* const kGuessOrder[] = {"Pirate Scaling", "Murloc Scaling",    "Demon Synergy",
                                   "Mech Synergy",   "Beast Scaling",     "Undead Scaling",
                                   "Dragon Scaling", "Elemental Scaling", "Quilboar Gems",
                                   "Naga Scaling",   "Battlecry Scaling", "Deathrattle Scaling",
                                   "Back to Back",   "Trigger Abuse"};

std::string grade_for(const OverlayContext& ctx, const std::string& name,
                      const std::optional<std::string>& comp) {
  // Without a composition every card is "fill" and the grader is not asked.
  return comp ? ctx.grader.classify_card_for_comp(name, *comp) : std::string("fill");
}

// A member a snapshot document may leave out: null then, else its value.
template <typename T>
Json unless(bool absent, const T& value) {
  return absent ? Json() : Json(value);
}

// Step 1: the match facts every later step reads.
struct Inputs {
  // The snapshot, tribes and shop names are references into the caller's snapshot, so an Inputs
  // must not outlive it. The board and hand lists are its own.
  const MatchSnapshot& snap;
  std::string mode;
  Json gold;  // null when the snapshot gave none
  int64_t max_gold = 0;
  int64_t tier = 1;
  const std::vector<std::string>& tribes;
  std::vector<CardRef> board, hand;
  std::vector<std::string> board_names, hand_names;
  const std::vector<std::string>& shop_names;
};

Inputs read_inputs(const MatchSnapshot& s) {
  // The values are matched to the members by position, so a member added to or moved in Inputs
  // needs the same change here. An empty mode becomes "solo", and any other is lower-cased, so
  // "Duos" becomes "duos".
  Inputs in{s,
            s.mode.empty() ? std::string("solo") : common::to_lower_ascii(s.mode),
            unless(s.document.no_gold, s.gold),
            s.max_gold,
            s.tavern_tier,
            s.active_tribes,
            board_refs(s),
            hand_refs(s),
            {},
            {},
            s.shop};
  // The names are taken from the card lists already stored in the struct, which is why they start
  // empty and are filled afterwards.
  in.board_names = names_of(in.board);
  in.hand_names = names_of(in.hand);
  return in;
}

// Step 2: the chosen composition, in rising precedence: scoring (or the guess when scoring
// failed), lock detection, the user's lock.
struct ChosenComp {
  std::optional<std::string> name;
  bool locked = false;  // lock detection found a composition this time
  std::optional<std::string> user_lock;
};

ChosenComp choose_comp(const OverlayContext& ctx, const Inputs& in) {
  ChosenComp c;
  std::vector<se::CompScoreRow> rows;
  // Tells a failed scoring from one that ran and found every row filtered out. The guess stands in
  // for the first case only; in the second the name stays empty unless a lock supplies one.
  bool scored = false;
  try {
    se::ScoringState state;
    state.board = in.board_names;
    state.shop = in.shop_names;
    state.hand = in.hand_names;
    state.tier = in.tier;
    // Unknown gold leaves the scoring state's default in place, since get on a null value would
    // throw and lose the whole scoring.
    if (!in.gold.is_null()) state.gold = in.gold.get<double>();
    state.max_gold = static_cast<double>(in.max_gold);
    state.mode = in.mode;
    state.active_tribes = in.tribes;
    // A scoring function set on the context replaces the engine's own.
    rows = ctx.score ? ctx.score(state) : se::build_comp_scores(ctx.engine, state);
    scored = true;
    // The first row whose tribes are in play wins, so the order of the rows decides and no scores
    // are compared here.
    for (const auto& r : rows) {
      if (!r.filtered_by_tribes) {
        c.name = r.name;
        break;
      }
    }
  } catch (const std::exception& e) {
    report_contained("composition scoring", e);
    // Lock detection below still runs after a failed scoring and then gets an empty list of rows.
    rows.clear();
  }
  if (!scored) c.name = _guess_best_comp(ctx, in.board_names);
  try {
    // Detection changes the name only when it finds a composition; otherwise the scored or guessed
    // name stands.
    if (auto l = se::detect_locked_comp(ctx.grader, in.board_names, rows)) {
      c.name = *l;
      c.locked = true;
    }
  } catch (const std::exception& e) {
    report_contained("lock detection", e);
  }
  c.user_lock = ctx.user.comp_lock();
  // The user's lock is applied last so that it beats both earlier sources. c.locked is left alone,
  // so it can be true while the name is the user's and not the detected one.
  if (c.user_lock) c.name = c.user_lock;
  return c;
}

// Step 3: every board entry and shop card graded for the chosen composition.
GradedBoard grade_board(const OverlayContext& ctx, const Inputs& in,
                        const std::optional<std::string>& comp) {
  GradedBoard board;
  board.reserve(in.board.size());
  for (const auto& card : in.board) board.push_back({card, grade_for(ctx, card.name, comp)});
  return board;
}

Json grade_shop(const OverlayContext& ctx, const Inputs& in,
                const std::optional<std::string>& comp) {
  Json shop = Json::array();
  for (const auto& n : in.shop_names)
    shop.push_back(Json{{"name", n}, {"grade", grade_for(ctx, n, comp)}});
  return shop;
}

// Step 4: the health shown, the hero's armour added unless the log confirmed it.
long long displayed_health(const OverlayContext& ctx, const MatchSnapshot& s) {
  // With no health in the document, 30 is assumed. If the hero's record then lists an armor of 10
  // and the log has not confirmed armour, 40 is shown.
  long long health = s.document.no_health ? 30 : s.health;
  if (s.armor_confirmed || s.document.no_hero) return health;
  const Json& rec = member(ctx.tables.hero_db, s.hero.c_str());
  // A hero whose record gives no whole-number armor adds nothing.
  if (auto a = whole_number(member(rec, "armor"))) health += *a;
  return health;
}

// Step 6: the first three cards to sell, without a chosen composition none.
Json sell_order_member(const OverlayContext& ctx, const Inputs& in,
                       const std::optional<std::string>& comp) {
  Json sells = Json::array();
  // The result is an empty array, not null, so the member has the same type in every state.
  if (!comp) return sells;
  try {
    // The composition engine reads the board's live stats from its entries.
    nlohmann::json board = nlohmann::json::array();
    for (const auto& card : in.board) {
      // A card known by name alone goes in with default stats, which keeps the board complete for
      // the engine.
      const hs_log_reader::MinionStats s =
          card.live ? card.live->stats : hs_log_reader::MinionStats{};
      board.push_back(nlohmann::json{{"name", card.name},
                                     {"atk", s.atk},
                                     {"hp", s.hp},
                                     {"divine_shield", s.divine_shield},
                                     {"taunt", s.taunt},
                                     {"poisonous", s.poisonous},
                                     {"venomous", s.venomous},
                                     {"reborn", s.reborn},
                                     {"windfury", s.windfury}});
    }
    auto order = se::sell_order(ctx.grader, board, *comp);
    // The engine's order is kept and cut after three; an empty card name is shown as "?" and an
    // empty tag as "fill".
    for (size_t i = 0; i < order.size() && i < 3; ++i) {
      sells.push_back(Json{{"name", order[i].card.empty() ? "?" : order[i].card},
                           {"tag", order[i].tag.empty() ? "fill" : order[i].tag}});
    }
  } catch (const std::exception& e) {
    report_contained("sell order", e);
    // Entries added before the exception are dropped too, so the list is either whole or empty.
    sells = Json::array();
  }
  return sells;
}

// Step 10's first member: the match facts as the pages show them.
Json meta_member(const OverlayContext& ctx, const Inputs& in, long long health) {
  const MatchSnapshot& s = in.snap;
  const auto& d = s.document;
  const auto selected = ctx.user.selected_tribe();
  const Json turn = unless(d.no_turn, s.turn);
  const Json enemy_info = s.enemy_info ? Json(hs_log_reader::to_json(*s.enemy_info)) : Json();
  // Both start as objects so that a snapshot without players gives {} and not null.
  Json tiers = Json::object(), hps = Json::object();
  for (const auto& [k, v] : s.all_player_tiers) tiers[k] = v;
  for (const auto& [k, v] : s.all_player_hps) hps[k] = v;
  // The armor member stays 0 because any armour displayed_health adds is already inside health.
  // The time comes from ctx.now when that is set, which lets a caller fix it and get repeatable
  // output. Members the document left out appear as null, except the game number, which falls back
  // to 1.
  return Json{{"turn", turn},
              {"display_turn", _hs_display_turn(turn, s.phase)},
              {"game_number", d.no_game_number ? 1 : s._meta.game_number},
              {"mode", in.mode},
              {"timestamp", ctx.now ? ctx.now() : unix_seconds()},
              {"hero", unless(d.no_hero, s.hero)},
              {"phase", s.phase},
              {"game_over", s._meta.game_over},
              {"gold", in.gold},
              {"max_gold", in.max_gold},
              {"tier", in.tier},
              {"health", health},
              {"total_hp_raw", unless(d.no_total_hp_raw, s.total_hp_raw)},
              {"armor", 0},
              {"armor_confirmed", s.armor_confirmed},
              {"leaderboard_place", s.leaderboard_place ? Json(*s.leaderboard_place) : Json()},
              {"active_tribes", names_json(s.active_tribes)},
              {"selected_tribe", selected ? Json(*selected) : Json()},
              {"all_player_tiers", tiers},
              {"all_player_hps", hps},
              {"friendly_pid", unless(d.no_friendly_pid, s.friendly_pid)},
              {"friendly_name", unless(d.no_friendly_name, s.friendly_name)},
              {"teammate", hs_log_reader::to_json(s.teammate)},
              {"enemy_info", enemy_info},
              {"player_eliminated", s.player_eliminated}};
}

Json hero_brain_member(const OverlayContext& ctx, const MatchSnapshot& s) {
  // Once the game is over the snapshot can still name the old hero, so this is tested before the
  // hero is looked at.
  if (s._meta.game_over) {
    return Json{{"known", false}, {"hero", kNoComp}, {"reason", "between games"}};
  }
  return _build_hero_brain(ctx, s.document.no_hero ? std::nullopt : std::optional(s.hero),
                           s.active_tribes, s.hero_skin);
}

Json best_comp_member(const ChosenComp& c) {
  // The two locks are reported apart: "locked" tells of detection, the cc_lock members of the
  // user's choice, and both can be set at once.
  return Json{{"name", c.name ? Json(*c.name) : Json(kNoComp)},
              {"score", nullptr},
              {"locked", c.locked},
              {"cc_lock_active", c.user_lock.has_value()},
              {"cc_lock_comp", c.user_lock ? Json(*c.user_lock) : Json()}};
}

}  // namespace

std::optional<std::string> _guess_best_comp(const OverlayContext& ctx,
                                            const std::vector<std::string>& board) {
  if (board.empty()) return std::nullopt;
  std::optional<std::string> best;
  int best_points = 0;
  // Each composition is graded against the whole board, with 3 points for a core card and 1 for a
  // support card, copies counted separately. One core and two support cards make 5, which beats a
  // composition with a single core card at 3.
  for (const char* comp : kGuessOrder) {
    int points = 0;
    for (const auto& card : board) {
      std::string g = ctx.grader.classify_card_for_comp(card, comp);
      if (g == "core") points += 3;
      if (g == "support") points += 1;
    }
    // Strictly more points are needed. This settles ties by list order and, as the best starts at
    // 0, leaves the result empty when no card fits any composition.
    if (points > best_points) {
      best_points = points;
      best = comp;
    }
  }
  return best;
}

Json _compute_triple_state(const MatchSnapshot& s) {
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const auto& n : names_of(hand_refs(s))) {
    // The old count is 0 only at a name's first sight, so the vector keeps hand order, which the
    // sorted map would lose.
    if (counts[n]++ == 0) order.push_back(n);
  }
  // All names are tried for a triple before any is tried for a pair. A hand of A, A, B, B, B
  // reports the triple of B although A comes first; A, B, B, A reports the pair of A.
  for (auto [need, state, prefix] :
       {std::tuple{3, "triple", "TRIPLE READY: "}, std::tuple{2, "pair", "Pair: "}}) {
    for (const auto& n : order) {
      if (counts[n] >= need) return Json{{"state", state}, {"message", prefix + n}};
    }
  }
  return Json{{"state", "idle"}, {"message", ""}};
}

Json _build_discover(const OverlayContext& ctx, const MatchSnapshot& s,
                     const std::optional<std::string>& comp_name) {
  const hs_log_reader::DiscoverEvent& ev = s.discover_event;
  if (ev.status == "none") return Json{{"active", false}};
  std::vector<std::string> choices;
  choices.reserve(ev.choices.size());
  for (const auto& c : ev.choices) choices.push_back(c.name);
  const std::string source = s.document.discover_source.value_or("auto");
  // With no chosen composition the advisor is asked about Battlecry Scaling, since the query needs
  // a name.
  const DiscoverQuery query{comp_name.value_or("Battlecry Scaling"), 4};
  try {
    // Thrown inside the try so that an unbound advisor takes the same path as a failing one: the
    // choices are still listed, under an error headline.
    if (!ctx.advisors.advise_discover) throw std::runtime_error("discover advisor not loaded");
    const DiscoverAdvice advice = ctx.advisors.advise_discover(query, choices, source);
    Json ranked = Json::array();
    for (const auto& c : advice.choices) ranked.push_back(hero_power_advisor::to_json(c));
    return Json{{"active", true},
                {"source", source},
                {"header", advice.header.value_or("Discover")},
                {"headline", advice.headline.value_or("")},
                {"choices", ranked}};
  } catch (const std::exception& e) {
    // The fallback stays active and lists the choices in the order offered, each tagged "fill"
    // with no reason, so the page has the same members to read as with real advice.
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
  // Gold may be null in meta, and a maximum of 0 would divide by zero; in either case the label
  // stays at kNoComp.
  if (g.is_number() && m.is_number() && m.get<double>() != 0.0) {
    double r = g.get<double>() / m.get<double>();
    // Both limits belong to the outer labels: 9 of 10 is "Ahead", 4 of 10 is "Behind", and 5 of 10
    // is "On pace".
    label = r >= 0.9 ? "Ahead" : (r <= 0.4 ? "Behind" : "On pace");
  }
  return Json{{"label", label}, {"gold", g}, {"max_gold", m}, {"tier", member(meta, "tier")}};
}

Json no_snapshot_state() { return Json{{"meta", Json::object()}, {"error", "no snapshot yet"}}; }

Json waiting_member(const std::string& looking_in, const std::string& log_config) {
  return Json{
      {"message", "waiting for the game"}, {"looking_in", looking_in}, {"log_config", log_config}};
}

Json with_waiting(Json state, const Json& waiting) {
  // The whole document is compared, so a state built from a snapshot passes through unchanged. A
  // member added to the no-snapshot state before this call would also keep the note from being
  // attached.
  if (waiting.is_null() || state != no_snapshot_state()) return state;
  state["waiting"] = waiting;
  return state;
}

std::optional<MatchSnapshot> read_snapshot(const Json& doc) {
  // Null and an empty object both mean that there is no snapshot yet; anything else goes to the
  // parser.
  if (doc.is_null() || (doc.is_object() && doc.empty())) return std::nullopt;
  return hs_log_reader::from_json(doc);
}

Json build_state(const OverlayContext& ctx, const std::optional<MatchSnapshot>& s) {
  return s ? build_state(ctx, *s) : no_snapshot_state();
}

Json build_state(const OverlayContext& ctx, const MatchSnapshot& s) {
  // `in` refers into `s`, so both have to stay alive until the state is assembled.
  const Inputs in = read_inputs(s);                             // step 1
  const ChosenComp chosen = choose_comp(ctx, in);               // step 2
  // The board is kept in its typed form because the shop-tribe, coach and matchup steps read it
  // again; the JSON copy is made only for output.
  const GradedBoard board = grade_board(ctx, in, chosen.name);  // step 3
  Json shop = grade_shop(ctx, in, chosen.name);
  const long long health = displayed_health(ctx, s);  // steps 4 to 8
  Json triple = _compute_triple_state(s);
  Json sells = sell_order_member(ctx, in, chosen.name);
  Json discover = _build_discover(ctx, s, chosen.name);

  // Step 10: assembly in member order; the matchup forecast, the dearest, comes last.
  Json out = Json::object();
  // This comes first because the pace and enemy_info members below read from out["meta"].
  out["meta"] = meta_member(ctx, in, health);
  out["triple"] = std::move(triple);
  out["best_comp"] = best_comp_member(chosen);
  Json graded = Json::array();
  for (const auto& e : board) graded.push_back(e.to_json());
  out["board"] = std::move(graded);
  out["shop"] = std::move(shop);
  Json grid = Json::array();
  for (const auto& slot : build_shop_grid(ctx, in.shop_names, chosen.name, s))
    grid.push_back(slot.to_json());
  out["shop_grid"] = std::move(grid);
  out["stt"] = _build_stt(ctx, s, in.shop_names, chosen.name, in.tribes, board).to_json();
  out["coach"] = _build_coach(ctx, board, in.tribes, chosen.name);
  out["hero_brain"] = hero_brain_member(ctx, s);
  out["discover"] = std::move(discover);
  out["sell_order"] = std::move(sells);
  out["pace"] = _build_pace(out["meta"]);
  // Threats carried by the document itself are passed on as they are; they are worked out only
  // when it has none. The combat prediction below follows the same rule.
  out["threats"] = s.document.threats ? *s.document.threats : _build_threats(ctx.forecaster, s);
  out["enemy_board"] = names_json(s.enemy_board);
  out["enemy_info"] = out["meta"]["enemy_info"];
  Json forecast = Json::array();
  for (const auto& r : _build_matchup_forecast(ctx, board, in.tribes))
    forecast.push_back(r.to_json());
  out["matchup_forecast"] = std::move(forecast);
  out["combat_prediction"] = s.document.combat_prediction
                                 ? *s.document.combat_prediction
                                 : _build_combat_prediction(ctx.forecaster, ctx.prediction, s);
  // The table goes into each state whole and does not depend on the snapshot.
  out["pool_prob"] = ctx.tables.shop_prob_db;
  return out;
}

}  // namespace bg_overlay
