// The composition engine's subcommands: comps, pivot, odds, trinkets, gems, combos, timewarp
// and protect. Each prints one JSON object keyed by the functions whose results it shows.
#include <iostream>
#include <memory>
#include <utility>

#include "bgkestrel/arg_checks.h"
#include "bgkestrel/commands.h"
#include "bgkestrel/state_options.h"
#include "common/folders.h"
#include "common/json_read.h"
#include "synergy_engine/blood_gems.h"
#include "synergy_engine/combos.h"
#include "synergy_engine/protection.h"
#include "synergy_engine/sell_lock_pivot.h"
#include "synergy_engine/shop_odds.h"
#include "synergy_engine/timewarp.h"
#include "synergy_engine/trinkets.h"

namespace bgkestrel {

namespace {

namespace se = synergy_engine;
using oj = nlohmann::ordered_json;

// The engine and its side advisors, loaded once per run from the program's folders.
struct Loaded {
  // Gives the composition commands one common path. engine_command registers the state options and
  // a command's own flag; at run time it builds the state, loads a Loaded, warns about unknown
  // card names and calls the command's run function, which prints the result. The state is built
  // before the engine loads, so an unusable state is refused without reading the engine's data.
  // Run functions that need an extra key change a copy of the state, as it reaches them const.
  common::Folders folders = common::Folders::from_process();
  // Members are initialised in declaration order: folders must come before engine, and engine
  // before grader, because each initialiser reads the member above it.
  se::Engine engine = se::Engine::load(folders);
  // The grader is built from this object's own engine.cards. load() keeps Loaded on the heap, so
  // handing the pointer on does not move the cards.
  se::Grader grader{engine.cards, se::_load_tribe_lookup(folders)};
};

// The member initialisers do the reading, so whatever they throw surfaces from make_unique and
// becomes a usage error. Tables a run function loads for itself lie outside this try.
std::unique_ptr<Loaded> load() {
  try {
    return std::make_unique<Loaded>();
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

oj graded(const std::vector<se::GradedEntry>& v) {
  oj a = oj::array();
  // Each inner pair starts with a string, so the braces form an object with the keys card and tag;
  // the order of the entries is kept.
  for (const auto& g : v) a.push_back({{"card", g.card}, {"tag", g.tag}});
  return a;
}

// An absent value is written as null, so the key stays in the output.
oj opt(const std::optional<double>& v) { return v ? oj(*v) : oj(nullptr); }

void print(const oj& doc) { std::cout << common::json_dump(doc, 2) << "\n"; }

// The target composition: --comp, else the best playable row.
std::string target_comp(const nlohmann::json& state, const std::vector<se::CompScoreRow>& rows) {
  if (state.contains("comp") && state["comp"].is_string()) return state["comp"];
  // Takes the first row not filtered by tribes, so the result is the best one only if the rows
  // arrive best first. For A (filtered), B and C it returns B.
  for (const auto& r : rows) {
    if (!r.filtered_by_tribes) return r.name;
  }
  // No composition was given and no row is playable; callers receive the empty name and must cope
  // with it.
  return "";
}

// Run is a template parameter, so each command's lambda is stored as its own type. It is called
// from a const closure, so a lambda marked mutable would not compile here.
template <typename Run>
Command engine_command(const char* name, const char* description,
                       std::function<void(CLI::App&, StateOptions&)> extra, Run run) {
  return {name, description, [extra = std::move(extra), run = std::move(run)](CLI::App& sub) {
            auto opts = std::make_shared<StateOptions>();
            opts->add_to(sub);
            if (extra) extra(sub, *opts);
            return std::function<int()>([opts, run] {
              auto state = opts->build();
              auto l = load();
              warn_unknown_cards(l->engine.cards, state_card_names(state));
              run(*l, state);
              return 0;
            });
          }};
}

}  // namespace

std::vector<Command> engine_commands() {
  std::vector<Command> out;
  out.push_back(engine_command(
      "comps", "Score the compositions and grade board and shop", nullptr,
      [](Loaded& l, const nlohmann::json& s) {
        // The same rows are printed, searched for a locked composition and used to choose the
        // target, so the three parts of the output agree.
        auto rows = se::build_comp_scores(l.engine, se::ScoringState::from_json(s));
        oj scores = oj::array();
        for (const auto& r : rows) scores.push_back(r.to_json());
        // The locked composition is only reported. The grades and the sell order below use the
        // result of target_comp, which may differ from it.
        auto lock = se::detect_locked_comp(l.grader, names_of(s, "board"), rows);
        std::string comp = target_comp(s, rows);
        oj sell = oj::array();
        // s is const, and the const operator[] of nlohmann's json does not create missing keys, so
        // the state must already hold board at this point.
        for (const auto& e : se::sell_order(l.grader, s["board"], comp)) {
          sell.push_back({{"card", e.card}, {"tag", e.tag}, {"rank", e.rank}});
        }
        // The composition is printed beside its grades because it may have been chosen from the
        // rows instead of named by the user.
        print({{"build_comp_scores", scores},
               {"detect_locked_comp", lock ? oj(*lock) : oj(nullptr)},
               {"classify_board",
                {{"comp", comp}, {"grades", graded(l.grader.classify_board(s["board"], comp))}}},
               {"classify_shop",
                {{"comp", comp},
                 {"grades", graded(l.grader.classify_shop(names_of(s, "shop"), comp))}}},
               {"sell_order", sell}});
      }));
  // Held by both lambdas below: the first binds it to the option and the second reads it once
  // parsing has filled it.
  auto to = std::make_shared<std::string>();
  out.push_back(engine_command(
      "pivot", "What switching from --comp to --to would cost",
      [to](CLI::App& sub, StateOptions&) {
        sub.add_option("--to", *to, "the composition to pivot to")->required();
      },
      [to](Loaded& l, const nlohmann::json& s) {
        // Without --comp the starting composition is the empty name; unlike comps, this command
        // does not fall back to the best scoring row.
        std::string from = s.value("comp", "");
        print({{"get_pivot_summary",
                se::get_pivot_summary(l.grader, names_of(s, "board"), from, repaired_name(*to))
                    .to_json()}});
      }));
  auto card = std::make_shared<std::string>();
  out.push_back(engine_command(
      "odds", "Shop odds of one card at the given tier",
      [card](CLI::App& sub, StateOptions&) {
        sub.add_option("--card", *card, "the card")->required();
      },
      [card](Loaded& l, const nlohmann::json& s) {
        se::ShopOdds odds(l.engine.cards, se::_load_shop_prob_db(l.folders));
        // Tier 4 is assumed when the state has no tavern_tier. The default serves the three direct
        // calls below and is not written into the state copy.
        int tier = s.value("tavern_tier", 4);
        const std::string name = repaired_name(*card);
        warn_unknown_cards(l.engine.cards, {name});
        nlohmann::json state = s;
        // Replaces any target_card from the state, so get_target_probability answers for the same
        // repaired name as the direct calls.
        state["target_card"] = name;
        print({{"prob_per_roll", opt(odds.prob_per_roll(name, tier))},
               {"expected_rolls_to_find", opt(odds.expected_rolls_to_find(name, tier))},
               {"expected_rolls_for_triple", opt(odds.expected_rolls_for_triple(name, tier))},
               {"get_target_probability", odds.get_target_probability(state)}});
      }));
  auto trinkets = std::make_shared<std::string>();
  out.push_back(engine_command(
      "trinkets", "Rank a trinket offer for the lobby",
      [trinkets](CLI::App& sub, StateOptions&) {
        sub.add_option("--trinkets", *trinkets, "offered trinkets, separated by |")->required();
      },
      [trinkets](Loaded& l, const nlohmann::json& s) {
        auto advice = se::TrinketAdvice::load(l.folders);
        // Trinket names are checked against the trinket advice's own list, since the card check in
        // engine_command looks only at the state's cards.
        warn_unknown_names(split_list(*trinkets), advice.known_trinkets(), "trinket",
                           "it is ranked with no trinket data");
        oj ranked = oj::array();
        for (const auto& t : advice.rank_trinkets_with_tribes(split_list(*trinkets),
                                                              names_of(s, "active_tribes"))) {
          ranked.push_back(t.to_json());
        }
        print({{"rank_trinkets_with_tribes", ranked}});
      }));
  auto gem_trinkets = std::make_shared<std::string>();
  out.push_back(engine_command(
      "gems", "What one blood gem is worth now",
      [gem_trinkets](CLI::App& sub, StateOptions&) {
        sub.add_option("--trinkets", *gem_trinkets, "equipped trinkets, separated by |");
      },
      [gem_trinkets](Loaded& l, const nlohmann::json& s) {
        auto gems = se::BloodGemAdvice::load(l.folders);
        auto equipped = split_list(*gem_trinkets);
        // Computes the value for one place, the board or the hand, and is called once for each
        // below. It captures locals by reference, so it must not be kept beyond this run.
        auto value = [&](bool hand) {
          auto v = gems.calculate_blood_gem_value(names_of(s, "board"), equipped, hand);
          oj add = oj::array(), bonus = oj::array();
          // Three plain values in braces become a JSON array, so each additive is printed as [c,
          // a, h]. The trinket bonuses gain a fourth element, their condition.
          for (const auto& [c, a, h] : v.additives) add.push_back({c, a, h});
          for (const auto& [t, a, h, cond] : v.trinket_bonus) bonus.push_back({t, a, h, cond});
          return oj{{"atk", v.atk},
                    {"hp", v.hp},
                    {"base_atk", v.base_atk},
                    {"base_hp", v.base_hp},
                    {"replacements", v.replacements},
                    {"additives", add},
                    {"trinket_bonus", bonus},
                    {"ceiling_note", v.ceiling_note}};
        };
        nlohmann::json state = s;
        // Both results must rest on the same trinkets, so the list from --trinkets replaces the
        // one in the state copy.
        state["active_trinkets"] = equipped;
        print({{"calculate_blood_gem_value", {{"board", value(false)}, {"hand", value(true)}}},
               {"get_blood_gem_advice", gems.get_blood_gem_advice(state)}});
      }));
  out.push_back(engine_command(
      "combos", "Combos and combo pairs on the board and in the shop", nullptr,
      [](Loaded& l, const nlohmann::json& s) {
        auto combos = se::ComboAdvice::load(l.engine.cards, l.folders);
        auto board = names_of(s, "board"), shop = names_of(s, "shop"),
             tribes = names_of(s, "active_tribes");
        oj found = oj::array(), pairs = oj::array();
        // Combos are matched against the lobby's tribes as well as the cards; the pairs further
        // down are matched on board and shop alone.
        for (const auto& c : combos.detect_combos(board, shop, tribes)) {
          found.push_back({{"id", c.id},
                           {"name", c.name},
                           {"anchor", c.anchor},
                           {"anchor_present", c.anchor_present},
                           {"level", c.level},
                           {"have", c.have},
                           {"missing", c.missing},
                           {"missing_count", c.missing_count},
                           {"shop_has", c.shop_has},
                           {"tribe_gated", c.tribe_gated},
                           {"notes", c.notes}});
        }
        for (const auto& p : combos.detect_combo_pairs(board, shop)) {
          pairs.push_back({{"cards", p.cards},
                           {"condition", p.condition},
                           {"slot_note", p.slot_note},
                           {"note", p.note},
                           {"score_bonus", p.score_bonus},
                           {"category", p.category},
                           {"level", p.level},
                           {"have", p.have},
                           {"missing", p.missing},
                           {"shop_has", p.shop_has}});
        }
        print({{"detect_combos", found},
               {"get_combo_notes", combos.get_combo_notes(board, shop, tribes)},
               {"detect_combo_pairs", pairs},
               {"get_combo_pairs_advice", combos.get_combo_pairs_advice(board, shop)}});
      }));
  auto active = std::make_shared<bool>(false);
  out.push_back(engine_command(
      "timewarp", "Timewarp picks for the best composition",
      [active](CLI::App& sub, StateOptions&) {
        sub.add_flag("--timewarp-active", *active, "a timewarp is open now");
      },
      [active](Loaded& l, const nlohmann::json& s) {
        nlohmann::json state = s;
        // The flag can only switch this on. Without it, a timewarp_active already in the state
        // keeps its value.
        if (*active) state["timewarp_active"] = true;
        print({{"get_timewarp_advice",
                se::TimewarpAdvice::load(l.folders).get_timewarp_advice(l.engine, state)}});
      }));
  out.push_back(engine_command(
      "protect", "Critical engines on the board and the hero warnings", nullptr,
      [](Loaded& l, const nlohmann::json& s) {
        // Holds one composition or none. The best scoring row is not used as a substitute here, so
        // without --comp the checks receive an empty list.
        std::vector<std::string> comps;
        if (s.contains("comp") && s["comp"].is_string()) comps.push_back(s["comp"]);
        oj findings = oj::array();
        for (const auto& f : se::get_critical_on_board(names_of(s, "board"), comps)) {
          // findings is already an array, so the two strings are added as an inner array [card,
          // reason]. On an object the same call would insert a key and its value.
          findings.push_back({f.card, f.reason});
        }
        auto set = se::get_critical_set_for_state(l.engine, s, 3);
        // The set is copied into a vector so that it prints as a JSON array in the set's iteration
        // order.
        print({{"get_critical_on_board", findings},
               {"get_critical_set_for_state", std::vector<std::string>(set.begin(), set.end())},
               {"get_protection_warnings", se::get_protection_warnings(s, comps)}});
      }));
  return out;
}

}  // namespace bgkestrel
