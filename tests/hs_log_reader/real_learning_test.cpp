// Learning minions from a real game's log (the reference games beside this checkout; skipped
// where they are absent): a card taken out of our data comes back with the facts the game showed,
// and a board copy that grew during the game teaches nothing wrong.
#include <gtest/gtest.h>

#include <fstream>

#include "hs_log_reader/learned_cards.h"
#include "hs_log_reader/log_reader.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

class RealLearning : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = test_support::real_fixtures_dir();
    if (!dir) GTEST_SKIP() << "reference games not present";
    log_ = *dir / "battlegrounds_shopping.annotated.log";
    if (!std::filesystem::exists(log_)) GTEST_SKIP() << "the shopping game is not present";
    LogReaderOptions o;
    o.path = log_;
    o.places = LogPlaces{};
    o.start_at_end = false;
    o.reference = std::make_shared<const ReferenceData>();
    o.diag = DiagFolders{dir_.path(), dir_.path()};
    reader_.emplace(o);
    size_t lines = 0;
    auto look = [&] {
      for (auto& c : learner_.observe(reader_->replayed_registry()))
        every_update_.push_back(std::move(c));
    };
    reader_->replay_lines(log_, [&](std::string_view) {
      if (++lines % kLearnEveryLines == 0) look();
    });
    look();
  }

  std::vector<LearnedCard> learned() const {
    std::vector<LearnedCard> out;
    for (const auto& [id, c] : learner_.cards()) out.push_back(c);
    return out;
  }

  test_support::TempDir dir_;
  std::filesystem::path log_;
  std::optional<LogReader> reader_;
  CardLearner learner_;
  std::vector<LearnedCard> every_update_;  // each fact as it was learned or replaced
};

TEST_F(RealLearning, ACardTakenOutOfTheDataIsLearnedWithItsTrueFacts) {
  std::ifstream in(test_support::source_dir() / "data" / "bg_card_data.json");
  nlohmann::json shipped = nlohmann::json::parse(in), without = nlohmann::json::array();
  for (const auto& r : shipped) {
    if (r["name"] != "Piloted Shredder" && r["name"] != "Murloc Tidecaller") without.push_back(r);
  }
  auto merged = merge_learned(without, learned());
  struct Case {
    const char* name;
    int tier, atk, health;
    const char* race;
    const char* keyword;
  };
  // The facts this game's build showed in the tavern.
  for (const Case& c : {Case{"Piloted Shredder", 3, 4, 3, "Mech", "deathrattle"},
                        Case{"Murloc Tidecaller", 1, 1, 2, "Murloc", nullptr}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(std::find(merged.added.begin(), merged.added.end(), c.name), merged.added.end());
    const nlohmann::json* rec = nullptr;
    for (const auto& r : merged.records)
      if (r["name"] == c.name) rec = &r;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ((*rec)["tier"], c.tier);
    EXPECT_EQ((*rec)["atk"], c.atk);
    EXPECT_EQ((*rec)["health"], c.health);
    EXPECT_EQ((*rec)["race"], c.race);
    if (c.keyword) {
      EXPECT_TRUE((*rec)[c.keyword].get<bool>());
    }
    EXPECT_TRUE((*rec)["learned"].get<bool>());
  }
}

TEST_F(RealLearning, ABuffedBoardCopyTeachesNothingWrong) {
  // The final board's Murloc Tidecaller grew with every Murloc summoned: enchantments on it.
  const EntityRecord* grown = reader_->replayed_registry().get_entity_by_id(2361);
  ASSERT_NE(grown, nullptr);
  ASSERT_EQ(grown->card_id.value_or(""), "EX1_509");
  EXPECT_NE(grown->tags.value(kATK), "1") << "the board copy is buffed at the end of the game";
  // Put back on the board as it stood during the game, the grown copy teaches a fresh learner
  // nothing: its enchantments are on it.
  reader_->replayed_registry().get_entity_by_id(2361)->zone = "PLAY";
  CardLearner fresh;
  for (const auto& l : fresh.observe(reader_->replayed_registry())) {
    EXPECT_NE(l.card_id, "EX1_509") << l.atk << "/" << l.health << " from the " << l.seen_in;
  }
  const auto& c = learner_.cards().at("EX1_509");
  EXPECT_EQ((std::tuple{c.tier, c.atk, c.health}), (std::tuple{1, 1, 2}));
  // The golden Rockpool Hunter of the final board teaches nothing under its own id.
  EXPECT_FALSE(learner_.cards().contains("TB_BaconUps_061"));
  for (const auto& [id, card] : learner_.cards()) {
    EXPECT_TRUE(card.sane()) << id;
    EXPECT_FALSE(id.starts_with("TB_BaconUps")) << id;
  }
  // No card was ever learned with other stats first and mended later: every fact taken during
  // the game is the one kept.
  for (const auto& u : every_update_) {
    const auto& kept = learner_.cards().at(u.card_id);
    EXPECT_EQ((std::tuple{u.tier, u.atk, u.health}), (std::tuple{kept.tier, kept.atk, kept.health}))
        << u.name << " learned from the " << u.seen_in;
  }
}

}  // namespace
}  // namespace hs_log_reader
