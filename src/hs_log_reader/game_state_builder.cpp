// The snapshot's order of work, and its player, hero, turn and phase members.
#include "hs_log_reader/game_state_builder.h"

#include <algorithm>

#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/diag_format.h"
#include "hs_log_reader/power_log_parser.h"
#include "hs_log_reader/tag_math.h"

namespace hs_log_reader {

namespace df = diag_format;
namespace tmath = tag_math;

namespace {
const TagMap kNoTags;

int64_t int_tag(const TagMap& t, TagId id, int64_t d) {
  const std::string* v = t.get(id);
  return v ? common::read_int_or(*v, d) : d;
}
}  // namespace

int64_t shop_size(int64_t tier) {
  switch (tier) {
    case 1:
      return 3;
    case 2:
      return 4;
    case 3:
      return 4;
    case 4:
      return 5;
    case 5:
      return 5;
    case 6:
      return 6;
    default:
      return 7;
  }
}

namespace {
// The tracer of a builder given none: shared, since it keeps nothing.
std::shared_ptr<SnapshotTracer> quiet_tracer() {
  static const auto tracer = std::make_shared<SnapshotTracer>();
  return tracer;
}
}  // namespace

GameStateBuilder::GameStateBuilder(EntityRegistry& registry,
                                   std::shared_ptr<const ReferenceData> ref,
                                   std::shared_ptr<SnapshotTracer> tracer)
    : registry(registry),
      ref_(std::move(ref)),
      tracer_(tracer ? std::move(tracer) : quiet_tracer()) {}

GameStateBuilder::GameStateBuilder(EntityRegistry& registry,
                                   std::shared_ptr<const ReferenceData> ref, DiagFolders diag)
    : GameStateBuilder(
          registry, std::move(ref),
          std::make_shared<DiagnosticTracer>(common::DiagSwitches::from_env(), std::move(diag))) {}

std::optional<MatchSnapshot> GameStateBuilder::snapshot() {
  EntityRegistry& r = registry;
  // 1. The friendly player.
  if (!r.friendly_player_id) return std::nullopt;
  MatchSnapshot s;
  Pass p;
  p.friendly_pid = *r.friendly_player_id;

  // 2. The hero.
  if (r.friendly_hero_entity_id) p.hero = r.get_entity_by_id(*r.friendly_hero_entity_id);
  if (p.hero) {
    std::string_view c = p.hero->card_id ? std::string_view(*p.hero->card_id) : "";
    std::optional<std::string_view> fallback;
    if (p.hero->name) fallback = *p.hero->name;
    s.hero = _resolve_hero_name(ref(), c, fallback);
    s.hero_skin = _resolve_hero_skin_name(ref(), c);
  }
  p.hero_tags = p.hero ? &p.hero->tags : &kNoTags;
  const TagMap& ht = *p.hero_tags;

  // 3. Health and armour.
  p.raw_health = tmath::sub(int_tag(ht, kHEALTH, 30), int_tag(ht, kDAMAGE, 0));
  p.armor = int_tag(ht, kARMOR, 0);
  if (common::to_lower_ascii(s.hero).find("patchwerk") != std::string::npos) {
    p.raw_health = tmath::sub(60, int_tag(ht, kDAMAGE, 0));
  }
  if (ht.has(kARMOR)) r.armor_confirmed = true;

  // 4. Tier and place.
  p.tier = int_tag(ht, kPLAYER_TECH_LEVEL, 1);
  s.tavern_tier = p.tier;
  if (const std::string* place = ht.get(kPLAYER_LEADERBOARD_PLACE); place && !place->empty()) {
    s.leaderboard_place = common::read_int(*place);
  }

  // 5. Gold.
  p.friendly_row = r.friendly_name ? r.player_row(*r.friendly_name) : nullptr;
  const TagMap& row = p.friendly_row ? *p.friendly_row : kNoTags;
  s.gold = std::max<int64_t>(
      0, tmath::sub(int_tag(row, kRESOURCES, 0), int_tag(row, kRESOURCES_USED, 0)));

  // 6. Turn, 7. game type and anomaly, 8. phase.
  _turn(s, p);
  tracer_->turn(_trace(s, p));
  _game_type_and_anomaly(s);
  _phase(s, p);

  // 9. Cards and the tavern.
  _board_and_hand(s, p);
  _bartender(p);
  tracer_->shop_capture(_trace(s, p));
  _shop(s, p);

  // 10. Tribes; 11. next opponent.
  _active_tribes(s, p);
  _next_opponent(s, p);
  _own_teammate(s, p);
  tracer_->next_opponent(_trace(s, p));

  // 12. Elimination; 13. offers.
  _elimination(s, p);
  tracer_->elimination(_trace(s, p));
  _offers(s, p);

  // 14. The rest, in member order.
  _lobby_maps(s);
  s.friendly_pid = p.friendly_pid;
  s.friendly_name = r.friendly_name.value_or("");
  s.discover_event = detect_discover_event(r, ref());
  s.discover_pool_pulls = _scan_discover_pool_pulls(p.friendly_pid);
  s.pool_depletion = _scan_pool_depletion();
  s.armor_confirmed = r.armor_confirmed;

  SnapshotMeta& m = s._meta;
  m.friendly_name = s.friendly_name;
  m.friendly_pid = p.friendly_pid;
  m.game_turn_raw = p.g;
  m.turn_high_water = r.turn_high_water;
  m.current_step = r.current_step;
  m.game_over = r.current_step && *r.current_step == "FINAL_GAMEOVER";
  m.armor = p.armor;
  m.raw_health = p.raw_health;
  m.entity_count = static_cast<int64_t>(r.entities().size());
  m.game_number = r.game_number;

  // 15. The boards seen in combat and the gold the turn started with.
  s.max_gold = friendly_max_gold(r);
  s.combat_boards = resolve_combat_boards(r, ref());
  return s;
}

void GameStateBuilder::_turn(MatchSnapshot& s, Pass& p) {
  EntityRegistry& r = registry;
  p.g = std::max(int_tag(r.game_tags, kTURN, 0), r.turn_high_water);
  p.combat_half = p.g > 0 && p.g % 2 == 0;
  p.raw_turn =
      p.combat_half ? std::max<int64_t>(1, p.g / 2) : std::max<int64_t>(1, tmath::half_up(p.g));
  // The game sets the recruit board at the end of the combat half, just before the turn moves
  // on, so that marker alone would lag a half-turn behind: the main-start step counts as well.
  bool visual = r.board_visual_combat_at_turn > 0 || r.board_visual_recruit_at_turn > 0;
  p.recruit_live = r.main_start_at_turn >= p.g || (visual && r.board_visual_recruit_at_turn >= p.g);
  if (r.committed_bg_turn == 0 || p.recruit_live) {
    r.committed_bg_turn = std::max(r.committed_bg_turn, p.raw_turn);
  } else {
    // Snapshots need not see every recruit half (a reader catching up on a backlog takes one
    // now and then): a turn whose combat has begun, or that a later half-turn follows, has
    // certainly been recruited, so it is shown even though its recruit half went unseen.
    const int64_t surely_begun = p.combat_half ? p.raw_turn : p.raw_turn - 1;
    r.committed_bg_turn = std::max(r.committed_bg_turn, surely_begun);
  }
  s.turn = r.committed_bg_turn;
}

void GameStateBuilder::_game_type_and_anomaly(MatchSnapshot& s) {
  EntityRegistry& r = registry;
  s.game_type = int_tag(r.game_tags, kGAMETYPE, -1);
  s.is_battlegrounds = is_bg_game_type(s.game_type);
  if (!s.is_battlegrounds && s.game_type == -1) {
    for (const auto& e : r.entities()) {
      if (e.card_id &&
          (e.card_id->starts_with("TB_BaconShop") || _is_bg_minion_cardid(*e.card_id))) {
        s.is_battlegrounds = true;
        break;
      }
    }
  }
  s.mode = is_bg_duo_game_type(s.game_type) ? "duos" : "solo";
  if (!s.is_battlegrounds) return;
  for (const auto& e : r.entities()) {
    if (!e.card_id || e.card_id->find("Anomaly") == std::string::npos ||
        e.card_id->ends_with("t") || !in_zone(e, "PLAY")) {
      continue;
    }
    Anomaly a;
    a.name = _resolve_card_name(ref(), e, &r);
    a.card_id = *e.card_id;
    const auto& db = ref().anomaly_db;
    if (auto it = db.find(a.name); it != db.end() && it->is_object()) {
      auto text = [&](const char* k) {
        auto m = it->find(k);
        return (m != it->end() && m->is_string()) ? m->get<std::string>() : std::string();
      };
      a.text = text("text");
      a.scope = text("scope");
      a.effect = text("effect");
    }
    s.anomaly = std::move(a);
    return;
  }
}

void GameStateBuilder::_phase(MatchSnapshot& s, const Pass& p) {
  if (!s.is_battlegrounds || p.g <= 0) {
    s.phase = "unknown";
    return;
  }
  s.phase = p.recruit_live ? "recruit" : "combat";
}

void GameStateBuilder::_elimination(MatchSnapshot& s, const Pass& p) {
  int64_t total = tmath::add(p.raw_health, p.armor);
  if (total <= 0) registry._player_eliminated = true;
  s.player_eliminated = registry._player_eliminated;
  s.health = total;
  s.total_hp_raw = total;
}

}  // namespace hs_log_reader
