// `bgkestrel cards [--learned] [--card NAME] [--learn LOG]`: what the program knows of the cards
// and where each fact came from (the card dump the files were imported from, our hand-written
// table, or the player's own log), and what the log taught that disagrees with the shipped files.
#include <filesystem>
#include <iostream>

#include "bgkestrel/commands.h"
#include "common/card_records.h"
#include "common/folders.h"
#include "common/json_read.h"
#include "common/os_text.h"
#include "hs_log_reader/learned_cards.h"
#include "hs_log_reader/log_reader.h"

namespace bgkestrel {

namespace {

namespace fs = std::filesystem;
namespace hs = hs_log_reader;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Reports card facts with their origins, and can first learn from a log. run_cards loads the store
// of learned cards, adds what learn_from_log returns, merges the store into the shipped list and
// then fills the JSON sections from that merge. Learning has to come before the merge, or the
// report would miss what was just learned. Output is printed once at the end, so a UsageError
// leaves no partial document, but a store saved earlier in the run stays saved.
struct CardsArgs {
  bool learned = false;
  std::optional<std::string> card;
  std::optional<std::string> learn;
  std::optional<std::string> data_folder;
};

// Without a usable _meta object the plain phrase is returned. With one, each absent field falls
// back to a question mark: a _meta holding just the build "X" gives "the card dump of game build X
// (?, ?)".
std::string dump_source(const json& truth) {
  const json meta = truth.is_object() ? truth.value("_meta", json::object()) : json::object();
  if (!meta.is_object() || meta.empty()) return "the card dump";
  return "the card dump of game build " + common::json_text(meta, "build", "?") + " (" +
         common::json_text(meta, "source", "?") + ", " + common::json_text(meta, "date", "?") + ")";
}

// The two values are json while the result is ordered_json, so they cross over as text. Their
// inner keys keep the sorted order in which json dumps them.
ojson disagreement_json(const hs::Disagreement& d) {
  return ojson{{"name", d.name},
               {"fact", d.fact},
               {"learned", ojson::parse(d.learned.dump())},
               {"shipped", ojson::parse(d.shipped.dump())}};
}

// Replays a log and learns what it shows, the way the overlay does while it follows a game.
std::vector<hs::LearnedCard> learn_from_log(const std::string& log_text) {
  const fs::path log = common::path_from_utf8(log_text);
  // The error_code overload returns false instead of throwing, so a missing path, a directory and
  // an unreadable location all end in the same usage error.
  std::error_code ec;
  if (!fs::is_regular_file(log, ec)) throw UsageError("no such log file: " + log_text);
  hs::LogReaderOptions o;
  o.path = log;
  o.start_at_end = false;
  o.places = hs::LogPlaces{};
  hs::LogReader reader(o);
  hs::CardLearner learner;
  size_t lines = 0;
  reader.replay_lines(log, [&](std::string_view) {
    if (++lines % hs::kLearnEveryLines == 0) learner.observe(reader.replayed_registry());
  });
  // Covers the lines after the last full interval; a log shorter than one interval is observed
  // only here.
  learner.observe(reader.replayed_registry());
  std::vector<hs::LearnedCard> out;
  for (const auto& [id, c] : learner.cards()) out.push_back(c);
  return out;
}

int run_cards(const CardsArgs& a) {
  const auto folders = common::Folders::from_process();
  const fs::path data_folder = a.data_folder ? common::path_from_utf8(*a.data_folder)
                                             : common::player_data_folder(folders.resource);
  hs::LearnedCardStore store(data_folder / hs::kLearnedCardsFile);
  // A load problem is kept as a value and shown under the learned section instead of ending the
  // run.
  auto problem = store.load();
  ojson out;
  if (a.learn) {
    auto cards = learn_from_log(*a.learn);
    // The store is written only when add reports a change, so replaying a log that teaches nothing
    // new leaves the file alone and reports saved as false.
    bool changed = store.add(cards);
    if (changed) {
      try {
        store.save();
      } catch (const std::exception& e) {
        throw UsageError(e.what());
      }
    }
    out["learned_from"] = *a.learn;
    // Counts the cards this log showed, including those the store already held.
    out["seen"] = cards.size();
    out["saved"] = changed;
  }
  // The copies every other reader of the card files uses, read once.
  const auto records = common::CardRecords::load(folders);
  // Stands in for a document that is absent. Both arms of the conditionals below are const json
  // lvalues, so the references bind without copying, and static storage keeps this null valid.
  // Later code can then test the JSON type instead of a pointer.
  static const json kNone;
  const json* shipped_doc = records->card_data_file().document();
  const json* truth_doc = records->truth_file().document();
  const json& shipped = shipped_doc ? *shipped_doc : kNone;
  const json& truth = truth_doc ? *truth_doc : kNone;
  // Only the shipped list is required. Without the truth document the run goes on, with zero pool
  // and hero counts and the plain source phrase.
  if (!shipped.is_array()) throw UsageError("bg_card_data.json not found or not a list of cards");
  auto merged = hs::merge_learned(shipped, store.cards());
  ojson learned_part = {{"file", common::path_to_utf8(store.path())},
                        {"problem", problem ? ojson(*problem) : ojson(nullptr)},
                        {"cards", store.cards().size()},
                        {"new_to_the_shipped_data", merged.added},
                        {"disagreements", merged.disagreements.size()}};
  // With --learned the numbers under cards and disagreements are replaced by lists, so a reader of
  // this JSON must accept either form for these two keys.
  if (a.learned) {
    ojson list = ojson::array();
    for (const auto& c : store.cards()) list.push_back(ojson::parse(c.to_json().dump()));
    learned_part["cards"] = list;
    ojson dis = ojson::array();
    for (const auto& d : merged.disagreements) dis.push_back(disagreement_json(d));
    learned_part["disagreements"] = dis;
  }
  if (a.card) {
    const json* rec = nullptr;
    // The loop does not stop at a match, so the last record of that name wins. The pointer refers
    // into merged.records, which must not change while rec is in use.
    for (const auto& r : merged.records)
      if (common::json_text(r, "name") == *a.card) rec = &r;
    if (!rec) throw UsageError("unknown card: " + *a.card);
    const json* t = nullptr;
    if (truth.is_object() && truth.contains("cards") && truth["cards"].is_array()) {
      // The type test keeps a hero or other card that shares the name from supplying the minion's
      // facts.
      for (const auto& c : truth["cards"])
        if (common::json_text(c, "name") == *a.card && common::json_text(c, "type") == "MINION")
          t = &c;
    }
    // The origin is settled in order: a learned record names the log, then a truth record marked
    // "dump" names the dump, and everything else, including a card with no truth record, names the
    // hand-written table.
    bool is_learned = rec->value("learned", false);
    std::string from = is_learned ? "the player's log (" + common::path_to_utf8(store.path()) + ")"
                       : t && common::json_text(*t, "facts_from") == "dump"
                           ? dump_source(truth)
                           : "the hand-written table (tools/card_data/minions.txt)";
    ojson card = ojson::parse(rec->dump());
    // The origin is already told by facts_from, so the marker is dropped from this copy; the
    // merged record keeps it.
    card.erase("learned");
    ojson c{{"name", *a.card}, {"facts", card}, {"facts_from", from}};
    if (t) {
      c["in_the_pool"] = t->value("is_pool_minion", false);
      if (t->contains("golden_card_id")) c["golden_card_id"] = (*t)["golden_card_id"];
      if (t->value("buddy", false)) c["buddy"] = true;
    }
    for (const auto& l : store.cards())
      if (l.name == *a.card) c["learned"] = ojson::parse(l.to_json().dump());
    ojson dis = ojson::array();
    for (const auto& d : merged.disagreements)
      if (d.name == *a.card) dis.push_back(disagreement_json(d));
    c["disagreements"] = dis;
    out["card"] = c;
  }
  // The summary is skipped only for --card without --learned; giving both prints the card and the
  // summary.
  if (!a.card || a.learned) {
    size_t pool = 0, heroes = 0, powers = 0;
    if (truth.is_object() && truth.contains("cards") && truth["cards"].is_array()) {
      for (const auto& c : truth["cards"]) {
        if (common::json_text(c, "type") == "MINION" && c.value("is_pool_minion", false)) ++pool;
        // Skins are separate HERO records, so they are left out of the count: an id "A" counts and
        // "A_SKIN_B" does not. Powers are counted inside this branch, so hero_powers cannot exceed
        // heroes.
        if (common::json_text(c, "type") == "HERO" &&
            common::json_text(c, "card_id").find("_SKIN_") == std::string::npos) {
          ++heroes;
          if (c.contains("hero_power")) ++powers;
        }
      }
    }
    // These figures describe the shipped files alone; cards added by the merge are counted in the
    // learned part.
    out["shipped"] = {{"source", dump_source(truth)},
                      {"minions", shipped.size()},
                      {"pool_minions", pool},
                      {"heroes", heroes},
                      {"hero_powers", powers}};
    out["learned"] = learned_part;
  }
  std::cout << out.dump(2) << "\n";
  return 0;
}

}  // namespace

Command cards_command() {
  return {"cards", "What the program knows of the cards and where each fact came from",
          [](CLI::App& sub) {
            // CLI11 writes into these fields while parsing, after this function has returned, so
            // the returned callback shares ownership of them.
            auto args = std::make_shared<CardsArgs>();
            sub.add_flag("--learned", args->learned,
                         "list what the log taught and where it disagrees with the shipped files");
            sub.add_option("--card", args->card, "one card: its facts and where they came from");
            sub.add_option(
                "--learn", args->learn,
                "replay a Power.log and keep the minions it shows in learned_cards.json");
            sub.add_option("--data-folder", args->data_folder,
                           "the folder holding learned_cards.json (default: the program's)");
            return std::function<int()>([args] { return run_cards(*args); });
          }};
}

}  // namespace bgkestrel
