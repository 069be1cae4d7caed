// Loading the subsystems and tables, measuring the screen and laying out the windows.
#include "bg_overlay/startup.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "combat_engine/simulator.h"
#include "common/console.h"
#include "hero_power_advisor/discover_advice.h"
#include "hs_log_reader/learned_cards.h"

namespace bg_overlay {

// Gathers the overlay's knowledge into one owner, binds the overlay's calls to it, and works out
// where the windows go. load_subsystems reads the card records once, builds the reference data and
// the engine from them, folds in learned cards while both can still change, then builds the
// grader, advisors, tables and context. bind_advisors runs last and stores closures holding bare
// pointers into the owner, so the owner must outlive any use of the context. Screen layout stands
// apart: measure_screen yields a size, window_layout turns it into window positions, and
// missing_pages checks the page files those windows name.
std::vector<std::string> merge_learned_cards(const std::filesystem::path& file,
                                             hs_log_reader::ReferenceData& reference,
                                             synergy_engine::Engine& engine) {
  hs_log_reader::LearnedCardStore store(file);
  // A load problem is logged and does not end the call: whatever cards the store holds afterwards
  // are still merged, and an empty store returns before any merging.
  if (auto problem = store.load()) common::console_tagged("cards", *problem);
  if (store.cards().empty()) return {};
  // merge_learned takes the shipped records as one array, so the name-keyed map is flattened here
  // and its keys are dropped.
  nlohmann::json shipped = nlohmann::json::array();
  for (const auto& [name, rec] : engine.cards.card_db) shipped.push_back(rec);
  auto merged = hs_log_reader::merge_learned(shipped, store.cards());
  // The merged records replace the engine's whole card knowledge, so with no new names the rebuild
  // is skipped.
  if (!merged.added.empty())
    engine.cards = synergy_engine::CardKnowledge::from_json(merged.records);
  // This runs for every learned card, not just the added ones. emplace leaves an existing key as
  // it is, so shipped names and races win, while a new card id for a name already known still gets
  // its entry.
  for (const auto& c : store.cards()) {
    reference.card_id_to_name.emplace(c.card_id, c.name);
    reference.name_to_race.emplace(c.name,
                                   hs_log_reader::card_record(c)["race"].get<std::string>());
  }
  common::console_tagged("cards", std::to_string(merged.added.size()) +
                                      " learned card(s) taken in, " +
                                      std::to_string(merged.disagreements.size()) +
                                      " learned fact(s) disagree with the shipped data");
  return merged.added;
}

std::unique_ptr<Subsystems> load_subsystems(
    const common::Folders& folders, std::optional<uint64_t> forecast_seed,
    const std::optional<std::filesystem::path>& learned_cards) {
  // The shared card files are read once; every subsystem's knowledge is built from them.
  const auto records = common::CardRecords::load(folders);
  auto ref = hs_log_reader::ReferenceData::load(folders, *records);
  auto engine = synergy_engine::Engine::load(folders, records);
  // The merge writes to both objects, so it has to come before the reference data becomes shared
  // and const and before the engine is moved into the owner.
  if (learned_cards) merge_learned_cards(*learned_cards, ref, engine);
  auto reference = std::make_shared<const hs_log_reader::ReferenceData>(std::move(ref));
  // The owner goes on the heap before anything is built from its members. The engine, grader and
  // tables then keep their addresses when the unique_ptr is returned, which the pointers and
  // references handed out below depend on.
  auto s = std::unique_ptr<Subsystems>(new Subsystems{
      folders, std::move(reference), std::move(engine), nullptr, {}, nullptr, nullptr, nullptr});
  s->grader = std::make_unique<synergy_engine::Grader>(
      s->engine.cards, synergy_engine::_load_tribe_lookup(records->audit_truth()));
  // A throw from the simulator's load is logged and leaves s->combat null, which bind_advisors
  // reads as the sign to leave the forecaster alone.
  try {
    s->combat = std::make_unique<combat_engine::CombatKnowledge>(
        combat_engine::CombatKnowledge::load(folders, *records));
  } catch (const std::exception& e) {
    common::console_line(std::string("combat simulator not loaded: ") + e.what());
  }
  s->guide =
      std::make_unique<vantor_overlay::GuideLibrary>(vantor_overlay::GuideLibrary::load(folders));
  // The context is constructed from s->tables, so the tables have to be in place first.
  s->tables = OverlayTables::load(folders, *records);
  s->context = std::make_unique<OverlayContext>(s->engine, *s->grader, s->tables);
  s->context->trace.file = folders.resource / "bg_tribe_units_debug.txt";
  bind_advisors(*s->context, *s->grader, s->combat.get(), s->guide.get(), forecast_seed);
  return s;
}

namespace {

// The largest stat a board entry may give, as the simulator's own reader of entries takes it.
constexpr int64_t kMaxStat = 1000000;

int checked_stat(int64_t v, const char* key) {
  // The range is checked before the cast, because a 64-bit value such as 4294967298 would
  // otherwise narrow to 2 and pass for a real stat. Both 0 and 1000000 are accepted; anything
  // outside throws instead of being clamped.
  if (v < 0 || v > kMaxStat)
    throw std::invalid_argument(std::string("board entry ") + key + " is out of range");
  return static_cast<int>(v);
}

// A card for the simulator: named alone, the card at its base stats; live, its stats and
// keywords as they stand (golden doubles the base stats the live ones then replace).
combat_engine::BoardEntry board_entry(const combat_engine::CombatKnowledge& k, const CardRef& c) {
  if (!c.live) return combat_engine::card_entry(k, c.name);
  if (c.name.empty()) throw std::invalid_argument("a board entry has no card name");
  const hs_log_reader::LiveCard& l = *c.live;
  // A golden flag that is not known counts as not golden. Whatever card_entry sets and the lines
  // below do not overwrite stays as the card's own entry has it.
  combat_engine::BoardEntry e = combat_engine::card_entry(k, c.name, l.golden.value_or(false));
  e.atk = checked_stat(l.stats.atk, "atk");
  e.health = checked_stat(l.stats.hp, "hp");
  e.divine_shield = l.stats.divine_shield;
  e.taunt = l.stats.taunt;
  e.reborn = l.stats.reborn;
  e.windfury = l.stats.windfury;
  // The simulator's entry has one flag for both keywords, so either of them sets it.
  e.venomous = l.stats.venomous || l.stats.poisonous;
  e.cleave = l.cleave;
  return e;
}

}  // namespace

void bind_advisors(OverlayContext& ctx, const synergy_engine::Grader& grader,
                   const combat_engine::CombatKnowledge* combat,
                   const vantor_overlay::GuideLibrary* guide,
                   std::optional<uint64_t> forecast_seed) {
  const synergy_engine::Grader* g = &grader;
  ctx.advisors.advise_discover = [g](const DiscoverQuery& query, const Names& choices,
                                     const std::string& source) {
    const nlohmann::json state{{"best_comp", query.best_comp}, {"tavern_tier", query.tavern_tier}};
    auto advice = hero_power_advisor::advise_discover(*g, state, choices, source);
    return DiscoverAdvice{std::move(advice.header), std::move(advice.headline),
                          std::move(advice.choices)};
  };
  // A missing or unavailable library leaves all three guide calls as they were, so code using them
  // has to allow for an unbound call.
  if (guide && guide->available()) {
    ctx.advisors.detect_committed_comp = [guide](const Names& board,
                                                 int threshold) -> std::optional<GuideMatch> {
      auto c = guide->detect_committed_comp(board, threshold);
      if (!c) return std::nullopt;
      return GuideMatch{c->comp, std::move(c->matched)};
    };
    ctx.advisors.recommend_vantor_comps = [guide](const Names& board, const Names& tribes,
                                                  int max_n) {
      std::vector<GuideMatch> out;
      for (auto& r : guide->recommend_vantor_comps(board, tribes, max_n)) {
        out.push_back(GuideMatch{r.comp, std::move(r.matched)});
      }
      return out;
    };
    ctx.advisors.guide_library_size = [guide] { return guide->comps.size(); };
  }
  if (combat) {
    ctx.forecaster.monte_carlo = [combat, forecast_seed](const Names& friendly, const Names& enemy,
                                                         int iterations) {
      // The generator is made afresh inside the call, so equal inputs draw the same numbers
      // however many forecasts ran before.
      if (forecast_seed) {
        combat_engine::Rng rng(*forecast_seed);
        return combat_engine::monte_carlo(*combat, friendly, enemy, iterations, nullptr, nullptr,
                                          rng);
      }
      return combat_engine::monte_carlo(*combat, friendly, enemy, iterations);
    };
    ctx.forecaster.combat_heatmap = [](const combat_engine::Forecast& monte) {
      return combat_engine::combat_heatmap(monte);
    };
    ctx.forecaster.forecast_boards = [combat](const std::vector<CardRef>& friendly,
                                              const std::vector<CardRef>& enemy,
                                              const combat_engine::CombatSetting& setting,
                                              int iterations, uint64_t seed, int threads) {
      // Entries are converted before any fight is simulated, so a live card with an empty name or
      // an out-of-range stat throws out of the whole forecast instead of being dropped from the
      // line-up.
      auto entries = [&](const std::vector<CardRef>& board) {
        std::vector<combat_engine::BoardEntry> out;
        out.reserve(board.size());
        for (const auto& c : board) out.push_back(board_entry(*combat, c));
        return out;
      };
      combat_engine::Lineup f(*combat, entries(friendly)), e(*combat, entries(enemy));
      combat_engine::Rng rng(seed);
      return combat_engine::forecast_boards(*combat, f, e, setting, iterations, rng, threads);
    };
    ctx.forecaster.seed = forecast_seed;
    // Each combat owns its registries and every thread has its own generator.
    ctx.forecaster.thread_safe = true;
  }
}

namespace {
// Absent, zero and negative values all count as no answer, so a reported size of 0 moves on to the
// next source.
int first_positive(std::optional<int> a, std::optional<int> b, int fallback) {
  if (a && *a > 0) return *a;
  if (b && *b > 0) return *b;
  return fallback;
}
}  // namespace

// Width and height fall back separately: a native size of 2560 by 0 gives 2560 by 1080.
int _detect_screen_width(std::optional<int> native, std::optional<int> secondary) {
  return first_positive(native, secondary, 1920);
}

int _detect_screen_height(std::optional<int> native, std::optional<int> secondary) {
  return first_positive(native, secondary, 1080);
}

ScreenSize measure_screen(const platform::WindowToolkit* toolkit) {
  std::optional<std::pair<int, int>> native;
  // A null toolkit and one that throws end the same way, with no native size, so start-up goes on
  // with 1920 by 1080.
  try {
    if (toolkit) native = toolkit->screen_size();
  } catch (const std::exception& e) {
    common::console_line(std::string("screen size unknown: ") + e.what());
    native.reset();
  }
  // No second toolkit is bound in this build; its place in the order is kept.
  ScreenSize s;
  s.width =
      _detect_screen_width(native ? std::optional<int>(native->first) : std::nullopt, std::nullopt);
  s.height = _detect_screen_height(native ? std::optional<int>(native->second) : std::nullopt,
                                   std::nullopt);
  return s;
}

std::vector<platform::WindowSetup> window_layout(const ScreenSize& screen,
                                                 const std::filesystem::path& overlay_dir) {
  // The sidebar is 800 high where it fits and shrinks on screens lower than 918. At 1080 the room
  // is 1080 - 110 - 8 = 962, so 800 is used; at 768 it is 650.
  const int sidebar_h = std::min(800, screen.height - SIDEBAR_TOP - BOTTOM_MARGIN);
  auto page = [&](const char* f) { return (overlay_dir / f).string(); };
  std::vector<platform::WindowSetup> v;
  v.push_back(
      {"BG Kestrel TopLeft", page("top_left.html"), TOP_PANEL_W, TOP_PANEL_H, GAP, TOP_PANEL_Y});
  // Right-hand windows are placed by their left edge, so their width is taken off the screen's: at
  // 1920 this panel starts at 1641 and the right sidebar at 1644.
  v.push_back({"BG Kestrel TopRight", page("top_right.html"), TOP_PANEL_W, TOP_PANEL_H,
               screen.width - TOP_PANEL_W - GAP, TOP_PANEL_Y});
  v.push_back({"BG Kestrel Left", page("left.html"), SIDEBAR_W, sidebar_h, GAP, SIDEBAR_TOP});
  v.push_back({"BG Kestrel Right", page("right.html"), SIDEBAR_W, sidebar_h,
               screen.width - SIDEBAR_W - GAP, SIDEBAR_TOP});
  platform::WindowSetup settings{"BG Kestrel Settings",    page("settings.html"), 720, 540,
                                 (screen.width - 720) / 2, (1080 - 540) / 2};
  settings.hidden = true;
  v.push_back(settings);
  return v;
}

std::vector<std::filesystem::path> missing_pages(const std::filesystem::path& overlay_dir) {
  std::vector<std::filesystem::path> out;
  // These names repeat the pages used in window_layout; a page added or renamed there has to be
  // changed here too, or its absence goes unreported.
  for (const char* f :
       {"top_left.html", "top_right.html", "left.html", "right.html", "settings.html"}) {
    std::error_code ec;
    auto p = overlay_dir / f;
    // With the error_code overload, a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_regular_file(p, ec)) out.push_back(p);
  }
  return out;
}

}  // namespace bg_overlay
