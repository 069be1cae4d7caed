// Building registries and snapshots by hand for the builder's tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hs_log_reader/game_state_builder.h"
#include "support/test_support.h"

namespace test_support {

using Tags = std::vector<std::pair<std::string, std::string>>;

// A registry with a latched friendly player (pid 2, hero entity 10) and its builder.
struct Match {
  explicit Match(std::shared_ptr<hs_log_reader::ReferenceData> ref_data = nullptr)
      : ref(ref_data ? std::move(ref_data) : std::make_shared<hs_log_reader::ReferenceData>()),
        builder(r, ref, {dir.path(), dir.path()}) {}

  // An entity with fields and tags as the parser would leave them.
  hs_log_reader::EntityRecord& add(int64_t id, const std::string& cid, const std::string& zone,
                                   int64_t pos, int64_t player, const Tags& tags = {}) {
    hs_log_reader::EntityFields f;
    f.card_id = cid;
    f.zone = zone;
    f.zone_pos = pos;
    f.player = player;
    auto& e = r.upsert_entity(id, f);
    for (const auto& [k, v] : tags) r.set_tag(id, k, v);
    return e;
  }
  // The friendly player "Me#1" with hero 10 at controller 2.
  void latch_friendly(const char* hero_cid = "TB_BaconShop_HERO_40", const Tags& hero_tags = {}) {
    add(10, hero_cid, "PLAY", 0, 2, hero_tags);
    r.friendly_name = "Me#1";
    r.friendly_hero_entity_id = 10;
    r.friendly_player_id = 2;
    r.set_player_tag("Me#1", "HERO_ENTITY", "10");
  }
  void game_turn(int64_t g) {
    r.game_tags.set(hs_log_reader::kTURN, std::to_string(g));
    r.turn_high_water = std::max(r.turn_high_water, g);
  }
  hs_log_reader::MatchSnapshot snap() {
    auto s = builder.snapshot();
    if (!s) throw std::runtime_error("no snapshot");
    return *s;
  }

  TempDir dir;
  hs_log_reader::EntityRegistry r;
  std::shared_ptr<hs_log_reader::ReferenceData> ref;
  hs_log_reader::GameStateBuilder builder;
};

// The game's line prefix for the power printer.
inline std::string P(std::string_view body) {
  return "D 10:00:00.0000000 GameState.DebugPrintPower() - " + std::string(body);
}

}  // namespace test_support
