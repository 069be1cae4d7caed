// The advisor subcommands: hero-pick, discover and guide. Each prints one JSON object keyed by
// the functions whose results it shows.
#include <iostream>
#include <memory>
#include <utility>

#include "bgkestrel/arg_checks.h"
#include "bgkestrel/commands.h"
#include "bgkestrel/state_options.h"
#include "common/folders.h"
#include "common/json_read.h"
#include "hero_power_advisor/discover_advice.h"
#include "hero_power_advisor/hero_pick.h"
#include "synergy_engine/engine.h"
#include "synergy_engine/grading.h"
#include "vantor_overlay/guide_library.h"

namespace bgkestrel {

namespace {

namespace hpa = hero_power_advisor;
namespace se = synergy_engine;
namespace vo = vantor_overlay;
using oj = nlohmann::ordered_json;

// Builds the commands that turn a parsed state into advice. Each factory keeps its own option text
// behind shared pointers captured by two lambdas: one binds the storage to CLI11 at registration,
// the other reads it after parsing, when advice_command hands over the built state. Shared
// ownership keeps the bound storage alive for as long as either lambda exists. Knowledge is loaded
// inside the run step, so registering the commands reads no card files here. Printing is the last
// step of each run, so a UsageError leaves no partial JSON on standard output.
void print(const oj& doc) { std::cout << common::json_dump(doc, 2) << "\n"; }

// A subcommand over the shared state options plus its own.
Command advice_command(const char* name, const char* description,
                       std::function<void(CLI::App&)> extra,
                       std::function<void(const nlohmann::json&)> run) {
  // The returned Command outlives this call, so both callbacks are moved into its closure. The
  // inner function takes its own copies of opts and run and therefore does not depend on the outer
  // closure once registration is over.
  return {name, description, [extra = std::move(extra), run = std::move(run)](CLI::App& sub) {
            auto opts = std::make_shared<StateOptions>();
            opts->add_to(sub);
            // guide passes nullptr, which becomes an empty std::function; calling that would throw
            // std::bad_function_call.
            if (extra) extra(sub);
            return std::function<int()>([opts, run] {
              run(opts->build());
              return 0;
            });
          }};
}

Command hero_pick_command() {
  auto heroes = std::make_shared<std::string>();
  // The optional keeps a lobby with no --anomaly apart from one whose anomaly was given as text.
  auto anomaly = std::make_shared<std::optional<std::string>>();
  return advice_command(
      "hero-pick", "Rank an offer of heroes for the lobby's tribes",
      [heroes, anomaly](CLI::App& sub) {
        sub.add_option("--heroes", *heroes, "offered heroes, separated by |")->required();
        sub.add_option("--anomaly", *anomaly, "the lobby's anomaly");
      },
      [heroes, anomaly](const nlohmann::json& s) {
        auto k = hpa::HeroPickKnowledge::load(common::Folders::from_process());
        std::vector<std::string> known;
        // The keys of hero_db are the spellings an offered hero is compared with, and the pool the
        // closest suggestion comes from.
        for (const auto& [name, rec] : k.hero_db.items()) known.push_back(name);
        warn_unknown_names(split_list(*heroes), known, "hero", "it is ranked with no hero record");
        std::optional<std::string> anomaly_name;
        // The first star reaches through the shared pointer and the second through the optional,
        // so the condition asks whether the option was given, not whether its text is empty.
        if (*anomaly) anomaly_name = repaired_name(**anomaly);
        // Stays nullopt when the state has no active_tribes, so the advisor can tell unknown
        // tribes from a list that is present but empty.
        std::optional<std::vector<std::string>> tribes;
        if (s.contains("active_tribes")) tribes = names_of(s, "active_tribes");
        print({{"advise_hero_pick",
                hpa::advise_hero_pick(k, split_list(*heroes), tribes, anomaly_name).to_json()}});
      });
}

Command discover_command() {
  auto choices = std::make_shared<std::string>();
  auto source = std::make_shared<std::string>("auto");
  return advice_command(
      "discover", "Rank the cards of a discover for the composition being built",
      [choices, source](CLI::App& sub) {
        sub.add_option("--choices", *choices, "offered cards, separated by |")->required();
        sub.add_option("--source", *source,
                       "auto, hero_power, trinket, spell, quest_reward or triple_reward");
      },
      [choices, source](const nlohmann::json& given) {
        // The state arrives const, so the extra key goes into a copy.
        nlohmann::json s = given;
        // --comp names the composition the offer is ranked for.
        if (s.contains("comp") && !s.contains("locked_comp")) s["locked_comp"] = s["comp"];
        auto folders = common::Folders::from_process();
        // Declared outside the try block so that the loaded cards remain in scope for the grader,
        // the name check and the advice below.
        std::unique_ptr<se::CardKnowledge> cards;
        try {
          cards = std::make_unique<se::CardKnowledge>(se::CardKnowledge::load(folders));
        } catch (const std::exception& e) {
          throw UsageError(e.what());
        }
        se::Grader grader{*cards, se::_load_tribe_lookup(folders)};
        auto named = state_card_names(s);
        // The offered cards join the state's own names so one call checks both. Moving them out is
        // harmless because this list is a temporary; the option text is split again for the
        // advice.
        for (auto& c : split_list(*choices)) named.push_back(std::move(c));
        warn_unknown_cards(*cards, named);
        print({{"advise_discover",
                hpa::advise_discover(grader, s, split_list(*choices), repaired_name(*source))
                    .to_json()}});
      });
}

Command guide_command() {
  return advice_command(
      "guide", "The guide compositions for the board and lobby", nullptr,
      [](const nlohmann::json& given) {
        nlohmann::json s = given;
        // The guide takes --comp under the key best_comp; a best_comp already in the state is
        // kept.
        if (s.contains("comp") && !s.contains("best_comp")) s["best_comp"] = s["comp"];
        const auto folders = common::Folders::from_process();
        auto lib = vo::GuideLibrary::load(folders);
        // The guide reads no card data of its own; the card names are checked against the
        // composition engine's when it loads.
        try {
          warn_unknown_cards(se::CardKnowledge::load(folders), state_card_names(s));
        } catch (const std::exception& e) {
          // Only the name check needs this load, so a failure costs one line and the guide still
          // answers.
          std::cerr << "bgkestrel: the card names are not checked: " << e.what() << "\n";
        }
        // Refusing here keeps an unavailable library from reaching the detection and
        // recommendation calls below.
        if (!lib.available()) {
          throw UsageError(
              "the guide compositions are unavailable: comp_db.json is not a JSON "
              "object");
        }
        auto board = names_of(s, "board");
        auto committed = lib.detect_committed_comp(board);
        oj recs = oj::array();
        for (const auto& r : lib.recommend_vantor_comps(board, names_of(s, "active_tribes"))) {
          recs.push_back(r.to_json());
        }
        // Without a committed composition the key is still written, with null as its value.
        // Wrapping nullptr in oj gives both arms of the conditional the same type.
        print({{"detect_committed_comp", committed ? committed->to_json() : oj(nullptr)},
               {"recommend_vantor_comps", recs},
               {"get_comp_advice", lib.get_comp_advice(s)},
               {"db_info", lib.db_info()}});
      });
}

}  // namespace

// Every call creates new option storage, so two lists made here share no parsed values.
std::vector<Command> advice_commands() {
  std::vector<Command> out;
  out.push_back(hero_pick_command());
  out.push_back(discover_command());
  out.push_back(guide_command());
  return out;
}

}  // namespace bgkestrel
