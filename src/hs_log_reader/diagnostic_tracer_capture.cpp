// The shop debug capture: a full picture of the entities behind one snapshot, written once per
// game turn and a few times during each combat, for diagnosing shop and lobby detection.
#include <algorithm>
#include <functional>

#include "common/diag.h"
#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/diag_format.h"
#include "hs_log_reader/diagnostic_tracer.h"
#include "hs_log_reader/game_state_builder.h"
#include "hs_log_reader/tag_math.h"

namespace hs_log_reader {

namespace df = diag_format;

namespace {

// Builds a text picture of the entity registry and the builder's derived values and appends it to
// one diagnostic file. shop_capture decides whether a snapshot deserves a capture, then runs the
// capture steps in a fixed order, each adding lines to the same list, which goes to the file in
// one call at the end. The steps read the registry, the snapshot pass and the finished snapshot
// without changing them; what they remember between captures is the last turn text, the combat
// write count and the next-opponent history.
std::string cid_text(const EntityRecord& e) { return e.card_id.value_or(""); }
std::string tv(const TagMap& t, TagId id) { return df::tag_text(t.get(id)); }

// Tags as "NAME=value" pairs sorted by name, joined by spaces.
std::string sorted_tags(const EntityRegistry& r, const TagMap& t) {
  // Copied out and sorted so that two captures of the same card list its tags in the same order
  // and can be compared line by line.
  std::vector<std::pair<std::string, std::string>> kv;
  for (const auto& [k, v] : t.items()) kv.emplace_back(r.tag_names.name(k), v);
  std::sort(kv.begin(), kv.end());
  std::string out;
  for (size_t i = 0; i < kv.size(); ++i) {
    if (i) out += ' ';
    out += kv[i].first + "=" + kv[i].second;
  }
  return out;
}

// Keeps the map's own order and quotes only the keys, so entries A to 3 and B to 4 come out as a
// brace-enclosed list of quoted key, colon and bare number.
std::string py_dict(const OrderedTextMap<int64_t>& m) {
  std::string out = "{";
  for (size_t i = 0; i < m.size(); ++i) {
    if (i) out += ", ";
    out += df::q(m[i].first) + ": " + std::to_string(m[i].second);
  }
  return out + "}";
}

std::string upper(const std::string& s) { return common::to_upper_ascii(s); }

// One step of the capture: a failure inside it is written as one line with `err_prefix`, and
// the capture goes on with the next step.
void section(std::vector<std::string>& out, const char* err_prefix,
             const std::function<void()>& body) {
  // Lines the body added before it threw stay in the list, so the error line shows how far the
  // step got. Only exceptions derived from std::exception are caught; anything else leaves the
  // capture before the file is written.
  try {
    body();
  } catch (const std::exception& ex) {
    out.push_back(std::string(err_prefix) + ex.what());
  }
}

std::string name_of(const TraceContext& c, const EntityRecord& e) {
  return _resolve_card_name(c.ref, e, &c.registry);
}

}  // namespace

// Writes when the game's TURN text differs from the last capture's, and otherwise only in combat
// while fewer than six combat writes were made for that turn. The write for the change itself is
// not counted, so one turn value gives at most seven captures.
void DiagnosticTracer::shop_capture(const TraceContext& c) {
  if (!on_.shop_debug) return;
  const std::string* turn_tag = c.registry.game_tags.get(kTURN);
  std::optional<std::string> turn_now =
      turn_tag ? std::optional<std::string>(*turn_tag) : std::nullopt;
  bool write = false;
  // An absent TURN counts as a value of its own, so going from a turn to no turn also triggers a
  // capture. The comparison is on text, not on numbers, and resetting the count here gives each
  // new turn its own six combat writes.
  if (turn_now != capture_turn_) {
    capture_turn_ = turn_now;
    capture_combat_writes_ = 0;
    write = true;
  } else if (c.snapshot.phase == "combat" && capture_combat_writes_ < 6) {
    ++capture_combat_writes_;
    write = true;
  }
  if (!write) return;

  std::vector<std::string> L;
  // Each step has its own guard, so a failure in one costs only the rest of that step.
  section(L, "  shop_debug error: ", [&] { _capture_entities(c, L); });
  section(L, "  tier_debug error: ", [&] { _capture_tiers(c, L); });
  section(L, "  bartender_hand_probe error: ", [&] { _capture_bartender_hand(c, L); });
  section(L, "  next_opponent_probe error: ", [&] { _capture_next_opponent(c, L); });
  common::append_diag_lines(folders_.resource / "bg_debug_capture.txt", L, common::kDiagFileCap);
}

void DiagnosticTracer::_capture_entities(const TraceContext& c, std::vector<std::string>& L) {
  const EntityRegistry& r = c.registry;
  const SnapshotPass& p = c.pass;
  const MatchSnapshot& s = c.snapshot;
  const std::string* turn_tag = r.game_tags.get(kTURN);
  {
    // The two lists overlap: a Battlegrounds minion in play appears in both, while bgmin takes
    // matching cards from every zone. The pointers stay good through the sorting because registry
    // records do not move.
    std::vector<const EntityRecord*> play, bgmin;
    for (const auto& e : r.entities()) {
      if (in_zone(e, "PLAY")) play.push_back(&e);
      std::string cid = cid_text(e);
      if (_is_bg_minion_cardid(cid) || cid.starts_with("TB_BaconShop")) bgmin.push_back(&e);
    }
    L.push_back("===== snapshot turn_tag=" + df::tag_text(turn_tag) + " friendly_pid=" +
                std::to_string(p.friendly_pid) + " bartender_pid=" + df::opt_int(p.bartender_pid) +
                " PLAY_entities=" + std::to_string(play.size()) +
                " bg_minion_entities=" + std::to_string(bgmin.size()) + " =====");
    // The friendly row can be missing, and then the probe shows None, as it also does when the row
    // has no TURN.
    const std::string* ptt = p.friendly_row ? p.friendly_row->get(kTURN) : nullptr;
    std::string ptt_q = ptt ? df::q(*ptt) : "None";
    // Puts the inputs and the result of the turn calculation on one line: the raw game turn, the
    // turn derived from it, the committed turn, the phase flags and the turn shown. A wrong turn
    // can then be traced to the value where it first went astray.
    L.push_back("  [TURN-PROBE] player_turn_tag=" + ptt_q +
                " game_turn_raw=" + std::to_string(p.g) +
                " raw_bg_turn=" + std::to_string(p.raw_turn) + " player_turn_tag=" + ptt_q +
                " committed_bg_turn=" + std::to_string(r.committed_bg_turn) +
                " in_combat_phase=" + df::b(p.combat_half) + " phase=" + df::q(s.phase) +
                " saw_main_ready=" + df::b(r.saw_main_ready_since_turn_advance) +
                " DISPLAYED_bg_turn=" + std::to_string(s.turn));
    // Groups by controller, then board position. A missing value sorts as 99, which puts it after
    // the usual small numbers, and the stable sort leaves ties in the order the entities were
    // first seen.
    std::stable_sort(play.begin(), play.end(), [](const EntityRecord* a, const EntityRecord* b) {
      return std::pair(a->player.value_or(99), a->zone_pos.value_or(99)) <
             std::pair(b->player.value_or(99), b->zone_pos.value_or(99));
    });
    for (const EntityRecord* e : play) {
      L.push_back("  PLAY pid=" + df::opt_int(e->player) + " zpos=" + df::opt_int(e->zone_pos) +
                  " cid=" + cid_text(*e) + " name=" + name_of(c, *e));
    }
    // Here the zone comes first, compared as text, and entities without a zone lead the list
    // because they sort as empty text.
    std::stable_sort(bgmin.begin(), bgmin.end(), [](const EntityRecord* a, const EntityRecord* b) {
      return std::tuple(a->zone.value_or(""), a->player.value_or(99), a->zone_pos.value_or(99)) <
             std::tuple(b->zone.value_or(""), b->player.value_or(99), b->zone_pos.value_or(99));
    });
    for (const EntityRecord* e : bgmin) {
      L.push_back("  BGMIN zone=" + df::opt_text(e->zone) + " pid=" + df::opt_int(e->player) +
                  " zpos=" + df::opt_int(e->zone_pos) + " cid=" + cid_text(*e) +
                  " name=" + name_of(c, *e));
    }
  }
}

void DiagnosticTracer::_capture_tiers(const TraceContext& c, std::vector<std::string>& L) {
  const EntityRegistry& r = c.registry;
  const std::string friendly = r.friendly_name.value_or("");
  {
    // The raw row names are listed first, in first-seen order, so that a friendly name that
    // matches none of them is easy to spot.
    std::vector<std::string> keys;
    for (const auto& row : r.player_tags) keys.push_back(row.name);
    L.push_back("  TIER friendly_name=" + df::q(friendly) +
                " player_tags_keys=" + df::list_q(keys));
    for (const auto& row : r.player_tags) {
      // Stays None when the row names no readable hero id or the registry does not know that
      // entity. This lets the tier on the player's row be compared with the one on the hero, which
      // may differ.
      std::string hero_tl = "None";
      if (auto hid = common::read_int(row.tags.value(kHERO_ENTITY))) {
        if (const EntityRecord* h = r.get_entity_by_id(*hid))
          hero_tl = tv(h->tags, kPLAYER_TECH_LEVEL);
      }
      L.push_back("    TIER name=" + df::q(row.name) +
                  " isdigit=" + df::b(common::all_digits(row.name)) +
                  " PLAYER_TECH_LEVEL=" + tv(row.tags, kPLAYER_TECH_LEVEL) +
                  " hero_entity=" + tv(row.tags, kHERO_ENTITY) + " hero_tech_level=" + hero_tl);
    }
    // Asks the builder for its own tier result last, so if that call throws, the raw rows it works
    // from are already in the list.
    L.push_back("  TIER _build_all_player_tiers result=" + py_dict(c.builder.all_player_tiers()));
  }
}

void DiagnosticTracer::_capture_bartender_hand(const TraceContext& c, std::vector<std::string>& L) {
  const EntityRegistry& r = c.registry;
  const SnapshotPass& p = c.pass;
  {
    L.push_back("  ---- BARTENDER-HAND FULL-TAG PROBE (bartender_pid=" +
                df::opt_int(p.bartender_pid) + ") ----");
    // Counted in the loop and written even when there is no bartender id, so the closing line is
    // present with 0 in that case.
    size_t count = 0;
    if (!p.bartender_pid) {
      L.push_back("    (bartender_pid is None — cannot probe HAND)");
    } else {
      // The cards come in the order the registry first saw them, not by hand position; zpos on
      // each line gives the position.
      for (const EntityRecord* e : r.all_in_zone_for_player("HAND", *p.bartender_pid)) {
        ++count;
        L.push_back("    BH id=" + std::to_string(e->id) + " zpos=" + df::opt_int(e->zone_pos) +
                    " cid=" + cid_text(*e) + " name=" + name_of(c, *e) + " | " +
                    sorted_tags(r, e->tags));
      }
    }
    L.push_back("  ---- HAND entities under bartender_pid: " + std::to_string(count) + " ----");
  }
}

void DiagnosticTracer::_capture_next_opponent(const TraceContext& c, std::vector<std::string>& L) {
  const EntityRegistry& r = c.registry;
  const SnapshotPass& p = c.pass;
  const std::string friendly = r.friendly_name.value_or("");
  {
    L.push_back("  ---- ANOMALY+TRINKET FULL-TAG PROBE ----");
    size_t found = 0;
    for (const auto& e : r.entities()) {
      // Upper-cased so that the card id and name tests below ignore case. Tag names are compared
      // as they stand.
      std::string ucid = upper(cid_text(e));
      std::string uname = upper(e.name.value_or(""));
      const char* kind = nullptr;
      // An anomaly is recognised by card id alone and is tested first, so a card that would match
      // both kinds is listed once, as ANOM.
      if (ucid.find("ANOMALY") != std::string::npos) {
        kind = "ANOM";
      } else {
        bool trink = ucid.find("TRINKET") != std::string::npos ||
                     uname.find("TRINKET") != std::string::npos ||
                     uname.find("PORTRAIT") != std::string::npos ||
                     uname.find("STICKER") != std::string::npos;
        // Catches trinkets whose id and name give no hint but which carry a tag with TRINKET in
        // its name, whatever that tag's value.
        for (const auto& [k, v] : e.tags.items()) {
          if (r.tag_names.name(k).find("TRINKET") != std::string::npos) trink = true;
        }
        if (trink) kind = "TRINK";
      }
      if (!kind) continue;
      ++found;
      L.push_back(std::string("    ") + kind + " zone=" + e.zone.value_or("?") +
                  " pid=" + (e.player ? std::to_string(*e.player) : "?") + " cid=" + cid_text(e) +
                  " name=" + name_of(c, e) + " | " + sorted_tags(r, e.tags));
    }
    L.push_back("  ---- anomaly/trinket entities found: " + std::to_string(found) + " ----");

    const TagMap* row = p.friendly_row;
    std::string nop_text = row && row->get(kNEXT_OPPONENT_PLAYER_ID)
                               ? *row->get(kNEXT_OPPONENT_PLAYER_ID)
                               : std::string();
    // Kept apart from the text so that an absent tag prints as None while a present but empty one
    // prints as quoted empty text.
    bool nop_present = row && row->get(kNEXT_OPPONENT_PLAYER_ID);
    std::string nop_q = nop_present ? df::q(nop_text) : "None";
    L.push_back("  ---- NEXT-OPPONENT PROBE ----");
    L.push_back("    NEXT_OPPONENT_PLAYER_ID = " + nop_q);
    L.push_back("    friendly_name = " + df::q(friendly));
    // Only a change from the last entry is added, so 3, 3, 5, 3 is kept as 3, 5, 3 and the length
    // below reads 3, counting changes rather than distinct opponents. This step runs only when a
    // capture is written, so it can miss a value that came and went between captures.
    if (!nop_text.empty() && (next_opp_history_.empty() || next_opp_history_.back() != nop_text)) {
      next_opp_history_.push_back(nop_text);
    }
    // The min keeps the start from falling before the beginning of a short history: with 11
    // entries the copy starts at index 3, with 5 at index 0.
    std::vector<std::string> last8(
        next_opp_history_.end() - std::min<size_t>(8, next_opp_history_.size()),
        next_opp_history_.end());
    L.push_back("    NEXT_OPP_PID_HISTORY = " + df::list_q(last8));
    L.push_back("    (len=" + std::to_string(next_opp_history_.size()) + " unique changes seen)");
    L.push_back("    players (name | HERO_ENTITY | hero.PLAYER_ID | hero.cid):");
    for (const auto& pr : r.player_tags) {
      // Rows whose name is only digits are passed over, here and in the places list of the team
      // probe; the tier step lists them too.
      if (common::all_digits(pr.name)) continue;
      const EntityRecord* h = nullptr;
      if (auto hid = common::read_int(pr.tags.value(kHERO_ENTITY))) h = r.get_entity_by_id(*hid);
      std::string hpid = h && h->tags.has(kPLAYER_ID) ? *h->tags.get(kPLAYER_ID) : "?";
      L.push_back("      " + pr.name + " | HE=" + tv(pr.tags, kHERO_ENTITY) + " | pid=" + hpid +
                  " | tier=" + tv(pr.tags, kPLAYER_TECH_LEVEL) + " | " +
                  (h && h->card_id ? *h->card_id : "?"));
    }
    L.push_back("  ---- end next-opponent probe ----");

    // Guarded separately inside this step, so a failure in the team probe is reported under its
    // own prefix and leaves the lines above intact.
    section(L, "    duos_team_probe error: ", [&] { _capture_duos_team(c, nop_q, L); });
  }
}

void DiagnosticTracer::_capture_duos_team(const TraceContext& c, const std::string& nop_q,
                                          std::vector<std::string>& L) {
  const EntityRegistry& r = c.registry;
  {
    L.push_back("  ---- DUOS TEAM PROBE ----");
    L.push_back("    next_opp_pid=" + nop_q);
    L.push_back("    hero entities (eid | PLAYER_ID | LEADERBOARD_PLACE | NEXT_OPP | name | cid):");
    // Heroes are a subset of with_pid, picked by an exact, case-sensitive HERO in the card id. The
    // lethal list below uses the wider set.
    std::vector<const EntityRecord*> heroes, with_pid;
    for (const auto& e : r.entities()) {
      if (!e.tags.has(kPLAYER_ID)) continue;
      with_pid.push_back(&e);
      if (cid_text(e).find("HERO") != std::string::npos) heroes.push_back(&e);
    }
    // Gives the sort a number for any tag text: a value that is not all digits becomes 999 and
    // goes after ordinary player ids. Equal ids are then ordered by entity id.
    auto pid_num = [](const EntityRecord* e) {
      std::string_view v = e->tags.value(kPLAYER_ID);
      return common::all_digits(v) ? common::read_int_or(v, 999) : 999;
    };
    std::stable_sort(heroes.begin(), heroes.end(), [&](const auto* a, const auto* b) {
      return std::pair(pid_num(a), a->id) < std::pair(pid_num(b), b->id);
    });
    for (const EntityRecord* e : heroes) {
      L.push_back("      eid=" + std::to_string(e->id) + " pid=" + tv(e->tags, kPLAYER_ID) +
                  " place=" + tv(e->tags, kPLAYER_LEADERBOARD_PLACE) +
                  " next_opp=" + tv(e->tags, kNEXT_OPPONENT_PLAYER_ID) + " | " + name_of(c, *e) +
                  " | " + cid_text(*e));
    }
    L.push_back("    [LETHAL PROBE] entities w/ PLAYER_ID tag — HP/DMG/ARMOR:");
    std::stable_sort(with_pid.begin(), with_pid.end(),
                     [](const auto* a, const auto* b) { return a->id < b->id; });
    auto num = [](const TagMap& t, TagId id) { return common::read_int_or(t.value(id), 0); };
    for (const EntityRecord* e : with_pid) {
      // Health minus damage plus armor: 40 health, 45 damage and 5 armor give 0, which is marked.
      // A missing tag counts as 0, so an entity with none of the three also nets 0 and carries the
      // mark.
      int64_t net = tag_math::add(tag_math::sub(num(e->tags, kHEALTH), num(e->tags, kDAMAGE)),
                                  num(e->tags, kARMOR));
      std::string line = "      eid=" + std::to_string(e->id) +
                         " PLAYER_ID=" + tv(e->tags, kPLAYER_ID) +
                         " HEALTH=" + tv(e->tags, kHEALTH) + " DAMAGE=" + tv(e->tags, kDAMAGE) +
                         " ARMOR=" + tv(e->tags, kARMOR) + " net=" + std::to_string(net) + " | " +
                         name_of(c, *e) + " " + cid_text(*e);
      if (net <= 0) line += "  <<< NET<=0 LETHAL";
      L.push_back(line);
    }
    L.push_back("    [LETHAL PROBE] non-player entities with DAMAGE>0:");
    int shown = 0;
    for (const auto& e : r.entities()) {
      // Entities with a PLAYER_ID were all listed above, so only the others are taken here, and
      // only with positive damage.
      if (e.tags.has(kPLAYER_ID) || num(e.tags, kDAMAGE) <= 0) continue;
      // The check comes before the count goes up, so the capped line appears only when a 31st
      // match exists; exactly 30 matches end without it.
      if (shown == 30) {
        L.push_back("      ... (capped at 30)");
        break;
      }
      ++shown;
      L.push_back("      eid=" + std::to_string(e.id) + " DAMAGE=" + tv(e.tags, kDAMAGE) +
                  " HEALTH=" + tv(e.tags, kHEALTH) +
                  " ctrl=" + (e.player ? std::to_string(*e.player) : "?") + " | " + name_of(c, e) +
                  " " + cid_text(e));
    }
    L.push_back("    player_tags places:");
    for (const auto& pr : r.player_tags) {
      if (common::all_digits(pr.name)) continue;
      L.push_back("      " + pr.name + " | PLAYER_ID=" + tv(pr.tags, kPLAYER_ID) +
                  " | place=" + tv(pr.tags, kPLAYER_LEADERBOARD_PLACE));
    }
    L.push_back("  ---- end duos team probe ----");
  }
}

}  // namespace hs_log_reader
