// Replaying a log line by line and noting each combat's boards, health and outcome.
#include "extract.h"

#include <fstream>
#include <optional>

#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/power_log_parser.h"

namespace combat_extract {

namespace hl = hs_log_reader;

namespace {

int64_t int_tag(const hl::TagMap& t, hl::TagId id, int64_t fallback) {
  return common::read_int(t.value(id)).value_or(fallback);
}

int64_t health_of(const hl::TagMap& t) {
  return int_tag(t, hl::kHEALTH, 0) - int_tag(t, hl::kDAMAGE, 0) + int_tag(t, hl::kARMOR, 0);
}

// The hero fighting for `friendly` (or for the other side) in play: its entity id.
std::optional<int64_t> fighting_hero(const hl::EntityRegistry& r, bool friendly) {
  const hl::TagId cardtype = r.tag_names.find("CARDTYPE");
  const int64_t own = r.friendly_player_id.value_or(0);
  std::optional<int64_t> found;
  for (const auto& e : r.entities()) {
    if (!hl::in_zone(e, "PLAY") || e.tags.value(cardtype) != "HERO") continue;
    const int64_t controller = int_tag(e.tags, hl::kCONTROLLER, e.player.value_or(0));
    if ((controller == own) == friendly) found = e.id;
  }
  return found;
}

// The health of a hero entity while it stands in play; absent once it has left.
std::optional<int64_t> health_in_play(const hl::EntityRegistry& r, std::optional<int64_t> id) {
  if (!id) return std::nullopt;
  const hl::EntityRecord* e = r.get_entity_by_id(*id);
  if (!e || !hl::in_zone(*e, "PLAY")) return std::nullopt;
  return health_of(e->tags);
}

}  // namespace

std::vector<RealCombat> extract_combats(const std::filesystem::path& path,
                                        const hl::ReferenceData& ref) {
  std::vector<RealCombat> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;
  hl::EntityRegistry r;
  hl::PowerLogParser parser(r);
  std::optional<RealCombat> open;  // the combat under way
  int64_t open_game_turn = 0, open_game = 0;
  // The two fighting heroes and their health as last seen in play: the game applies a combat's
  // damage to them at its end (and to the heroes set aside ahead of time, so those cannot tell).
  std::optional<int64_t> own_hero, their_hero;
  int64_t own_last = 0, their_last = 0;
  std::string line;
  auto close = [&] {
    if (!open) return;
    const int64_t lost_f = open->friendly.health - own_last;
    const int64_t lost_e = open->enemy.health - their_last;
    if (lost_e > 0) {
      open->winner = "friendly";
      open->damage = lost_e;
    } else if (lost_f > 0) {
      open->winner = "enemy";
      open->damage = lost_f;
    } else {
      open->winner = "tie";
    }
    out.push_back(std::move(*open));
    open.reset();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const int64_t takes_before = r.combat_boards.takes;
    parser.parse_line(line);
    if (open && (r.game_number != open_game)) open.reset();  // a new game began mid-combat
    const int64_t g = common::read_int(r.game_tags.value(hl::kTURN)).value_or(0);
    if (open) {
      if (auto h = health_in_play(r, own_hero)) own_last = *h;
      if (auto h = health_in_play(r, their_hero)) their_last = *h;
    }
    if (open && g != open_game_turn) close();
    // Boards taken (again, while the combat has not begun): the combat as it now stands.
    if (r.combat_boards.takes != takes_before && r.combat_boards.captured_game_turn > 0) {
      const hl::CombatBoards seen = hl::resolve_combat_boards(r, ref);
      const int64_t shown = r.combat_boards.friendly ? r.combat_boards.friendly->turn : 0;
      const hl::OpponentBoard* opp = nullptr;
      for (const auto& [pid, b] : r.combat_boards.opponents) {
        if (b.game_turn != r.combat_boards.captured_game_turn) continue;
        for (const auto& o : seen.opponents) {
          if (o.player_id == pid) opp = &o;
        }
      }
      if (!opp || !seen.friendly_turn) continue;
      RealCombat c;
      c.turn = shown;
      c.friendly.hero = "?";
      c.friendly.player_id = r.friendly_player_id.value_or(0);
      own_hero = fighting_hero(r, true);
      their_hero = fighting_hero(r, false);
      c.friendly.health = own_last = health_in_play(r, own_hero).value_or(0);
      if (r.friendly_hero_entity_id) {
        if (const auto* h = r.get_entity_by_id(*r.friendly_hero_entity_id)) {
          c.friendly.tier = std::max<int64_t>(1, int_tag(h->tags, hl::kPLAYER_TECH_LEVEL, 1));
          c.friendly.hero = hl::_resolve_card_name(ref, *h, &r);
        }
      }
      c.friendly.board = seen.friendly;
      c.enemy.hero = opp->hero;
      c.enemy.player_id = opp->player_id;
      c.enemy.health = their_last = health_in_play(r, their_hero).value_or(0);
      c.enemy.tier = opp->tier;
      c.enemy.board = opp->board;
      open = std::move(c);
      open_game_turn = r.combat_boards.captured_game_turn;
      open_game = r.game_number;
    }
  }
  return out;
}

nlohmann::ordered_json to_json(const RealCombat& c) {
  auto side = [](const Side& s) {
    nlohmann::ordered_json board = nlohmann::ordered_json::array();
    for (const auto& m : s.board) board.push_back(hl::to_json(m));
    return nlohmann::ordered_json{{"hero", s.hero},
                                  {"player_id", s.player_id},
                                  {"health", s.health},
                                  {"tier", s.tier},
                                  {"board", board}};
  };
  return {{"turn", c.turn},
          {"friendly", side(c.friendly)},
          {"enemy", side(c.enemy)},
          {"winner", c.winner},
          {"damage", c.damage}};
}

}  // namespace combat_extract
