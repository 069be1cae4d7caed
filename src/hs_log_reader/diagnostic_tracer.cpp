// The diagnostic files and console traces of the snapshot: the turn, elimination, next-opponent
// and depletion files, the Duos board and shop traces, and the first sighting of each tribe.
#include "hs_log_reader/diagnostic_tracer.h"

#include <algorithm>

#include "common/console.h"
#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/diag_format.h"
#include "hs_log_reader/game_state_builder.h"

namespace hs_log_reader {

namespace df = diag_format;

namespace {

std::string_view cid_of(const EntityRecord& e) {
  return e.card_id ? std::string_view(*e.card_id) : std::string_view();
}

std::string tags_repr(const EntityRegistry& r, const TagMap& t) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : t.items()) {
    if (!first) out += ", ";
    first = false;
    out += df::q(r.tag_names.name(k)) + ": " + df::q(v);
  }
  return out + "}";
}

}  // namespace

DiagnosticTracer::DiagnosticTracer(common::DiagSwitches switches, DiagFolders folders,
                                   common::Env& env)
    : on_(switches), folders_(std::move(folders)), env_(env) {}

void DiagnosticTracer::turn(const TraceContext& c) {
  if (!on_.turn_debug) return;
  const EntityRegistry& r = c.registry;
  const MatchSnapshot& s = c.snapshot;
  const SnapshotPass& p = c.pass;
  const std::string* turn_tag = r.game_tags.get(kTURN);
  std::string parity = p.combat_half ? "combat" : "recruit";
  std::string sig = df::tag_text(turn_tag) + "|" + parity + "|" + std::to_string(s.turn) + "|" +
                    df::b(p.recruit_live);
  if (last_turn_state_ && *last_turn_state_ == sig) return;
  last_turn_state_ = sig;
  const std::string* per_player = p.friendly_row ? p.friendly_row->get(kTURN) : nullptr;
  std::string line =
      "[" + common::local_time_hms(env_) + "] HS_TURN_tag=" + df::tag_text(turn_tag) +
      " per_player_TURN=" + df::tag_text(per_player) + " game_turn_raw=" + std::to_string(p.g) +
      " phase=" + parity +
      " board_visual_recruit_at_turn=" + std::to_string(r.board_visual_recruit_at_turn) +
      " board_visual_combat_at_turn=" + std::to_string(r.board_visual_combat_at_turn) +
      " recruit_live=" + df::b(p.recruit_live) +
      " main_start_at_turn=" + std::to_string(r.main_start_at_turn) +
      " main_action_at_turn=" + std::to_string(r.main_action_at_turn) +
      " formula_raw_bg=" + std::to_string(p.raw_turn) +
      " committed=" + std::to_string(r.committed_bg_turn) +
      " >>> OVERLAY_SHOWS=" + std::to_string(s.turn);
  common::append_diag_lines(folders_.working / "bg_turn_debug.txt", {line});
}

void DiagnosticTracer::elimination(const TraceContext& c) {
  if (!on_.cr_debug) return;
  const EntityRegistry& r = c.registry;
  const MatchSnapshot& s = c.snapshot;
  const SnapshotPass& p = c.pass;
  const auto& e = s.enemy_info;
  auto opt_b = [&](bool present, bool v) { return present ? df::b(v) : std::string("None"); };
  std::string dead = opt_b(e.has_value(), e && e->dead);
  std::string lethal = opt_b(e.has_value(), e && e->lethal);
  std::string ehealth = e ? std::to_string(e->health) : "None";
  std::string eraw = e ? df::opt_int(e->health_raw) : "None";
  std::string place = df::opt_int(s.leaderboard_place);
  bool game_over = r.current_step && *r.current_step == "FINAL_GAMEOVER";
  std::string sig = s.phase + "|" + std::to_string(s.health) + "|" + std::to_string(p.raw_health) +
                    "|" + dead + "|" + eraw + "|" + lethal + "|" + place + "|" +
                    df::b(s.player_eliminated) + "|" + df::b(game_over);
  if (last_cr_state_ && *last_cr_state_ == sig) return;
  last_cr_state_ = sig;
  std::string line =
      "[" + common::local_time_hms(env_) + "] phase=" + s.phase +
      " bg_turn=" + std::to_string(s.turn) + " YOUR_total_hp=" + std::to_string(s.health) +
      " YOUR_raw_health=" + std::to_string(p.raw_health) + " armor=" + std::to_string(p.armor) +
      " place=" + place + " mode=" + s.mode + " player_eliminated=" + df::b(s.player_eliminated) +
      " game_over=" + df::b(game_over) +
      " | ENEMY name=" + (e ? df::q(e->name) : std::string("None")) + " dead=" + dead +
      " health=" + ehealth + " health_raw=" + eraw + " lethal=" + lethal +
      " enemy_info_present=" + df::b(e.has_value());
  common::append_diag_lines(folders_.working / "bg_cr_debug.txt", {line});
}

void DiagnosticTracer::next_opponent(const TraceContext& c) {
  if (!on_.no_debug) return;
  const MatchSnapshot& s = c.snapshot;
  const auto& e = s.enemy_info;
  std::string teammate = "None";
  if (e && e->teammate) teammate = df::q(e->teammate->name);
  std::string name = e ? df::q(e->name) : "None";
  std::string pid = e ? std::to_string(e->player_id) : "None";
  std::string health = e ? std::to_string(e->health) : "None";
  std::string raw = e ? df::opt_int(e->health_raw) : "None";
  std::string dead = e ? df::b(e->dead) : "None";
  std::string sig = s.phase + "|" + std::to_string(s.turn) + "|" +
                    df::opt_text(s._meta.next_opp_pid) + "|" + name + "|" + pid + "|" + health +
                    "|" + raw + "|" + dead + "|" + teammate;
  if (last_no_state_ && *last_no_state_ == sig) return;
  last_no_state_ = sig;
  std::string line = "[" + common::local_time_hms(env_) + "] phase=" + s.phase +
                     " bg_turn=" + std::to_string(s.turn) + " mode=" + s.mode +
                     " NEXT_OPPONENT_PLAYER_ID_raw=" + df::opt_q(s._meta.next_opp_pid) +
                     " | resolved: name=" + name + " player_id=" + pid + " health=" + health +
                     " health_raw=" + raw + " dead=" + dead + " teammate=" + teammate +
                     " enemy_info_present=" + df::b(e.has_value());
  common::append_diag_lines(folders_.working / "bg_no_debug.txt", {line});
}

void DiagnosticTracer::duos_board(const TraceContext& c) {
  if (!on_.duos_debug) return;
  const EntityRegistry& r = c.registry;
  try {
    auto in_play = r.all_in_zone_for_player("PLAY", c.pass.friendly_pid);
    common::console_line("[duos_diag] turn=" + std::to_string(c.snapshot.turn) +
                         " friendly_pid=" + std::to_string(c.pass.friendly_pid) +
                         " friendly_in_play_count=" + std::to_string(in_play.size()));
    for (const EntityRecord* e : in_play) {
      std::string_view cid = cid_of(*e);
      std::string kind = (_is_ui_card(cid) || _is_hero_card(c.ref, cid)) ? "ui/hero"
                         : (e->zone_pos.value_or(-1) == 0)               ? "slot0"
                                                                         : "BOARD";
      common::console_line(
          "[duos_diag]   eid=" + std::to_string(e->id) + " player=" + df::opt_int(e->player) +
          " zone_pos=" + df::opt_int(e->zone_pos) + " kind=" + kind + " cid=" + std::string(cid) +
          " name=" + df::q(_resolve_card_name(c.ref, *e, &r)) + " tags=" + tags_repr(r, e->tags));
    }
  } catch (const std::exception& ex) {
    common::console_line(std::string("[duos_diag] ERROR: ") + ex.what());
  }
}

void DiagnosticTracer::shop_scan(int64_t pid, int64_t seen, size_t latch_total, int64_t cap,
                                 const std::vector<std::string>& kept) {
  common::console_line("[shop-scan] pid=" + std::to_string(pid) + " seen_this_poll=" +
                       std::to_string(seen) + " latch_total=" + std::to_string(latch_total) +
                       " cap=" + std::to_string(cap) + " kept=" + df::list_q(kept));
}

void DiagnosticTracer::shop_best(int64_t best_pid, size_t best_count,
                                 std::optional<int64_t> bartender_pid, size_t bartender_count) {
  common::console_line(
      "[shop-best] best_pid=" + std::to_string(best_pid) + " n=" + std::to_string(best_count) +
      "  bartender_pid=" + df::opt_int(bartender_pid) + " n=" + std::to_string(bartender_count));
}

void DiagnosticTracer::hand_by_pid(const EntityRegistry& r) {
  struct Row {
    int64_t pid;
    int64_t count;
    const EntityRecord* first;
  };
  std::vector<Row> rows;
  for (const auto& e : r.entities()) {
    if (!in_zone(e, "HAND") || !e.player) continue;
    auto it =
        std::find_if(rows.begin(), rows.end(), [&](const Row& x) { return x.pid == *e.player; });
    if (it == rows.end()) {
      rows.push_back({*e.player, 1, &e});
    } else {
      ++it->count;
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.count > b.count; });
  std::string line = "[hand-by-pid] ";
  for (size_t i = 0; i < rows.size() && i < 5; ++i) {
    const EntityRecord& e = *rows[i].first;
    std::string cid(cid_of(e).substr(0, 18));
    if (i) line += " | ";
    line += "pid" + std::to_string(rows[i].pid) + ":" + std::to_string(rows[i].count) + "(" + cid +
            " pool=" + df::tag_text(e.tags.get(kIS_BACON_POOL_MINION)) +
            " atk=" + df::tag_text(e.tags.get(kATK)) + " hp=" + df::tag_text(e.tags.get(kHEALTH)) +
            " spell=" + df::b(e.tags.has(kSPELL_SCHOOL)) + ")";
  }
  common::console_line(line);
}

void DiagnosticTracer::tribe_found(const std::string& tribe, const EntityRecord& e,
                                   const char* via_tag, const TraceContext& c) {
  // Said once per tribe for the life of the tracer, whatever the switches.
  if (!tribes_logged_.insert(tribe).second) return;
  std::string name = _resolve_card_name(c.ref, e, &c.registry);
  std::string where = " (cid=" + std::string(cid_of(e)) + ", zone=" + df::opt_q(e.zone) +
                      ", player=" + df::opt_int(e.player) + ")";
  std::string via =
      via_tag ? std::string(via_tag) + " on entity " + df::q(name) : "card " + df::q(name);
  common::console_line("[TRIBE_DETECT_DEBUG] '" + tribe + "' first added to active_tribes via " +
                       via + where);
}

void DiagnosticTracer::pool_depletion(const EntityRegistry& r, const DepletionScan& scan) {
  if (!on_.depletion_debug) return;
  auto path = folders_.resource / "bg_depletion_debug.txt";
  std::optional<std::uintmax_t> cap = common::kDiagFileCap;
  if (!depletion_game_ || *depletion_game_ != r.game_number) {
    depletion_game_ = r.game_number;
    common::empty_diag_file(path);
    cap.reset();
  }
  std::vector<std::string> lines;
  lines.push_back("===== depletion scan: total_entities=" + std::to_string(scan.total) +
                  " wrong_zone=" + std::to_string(scan.wrong_zone) +
                  " bartender_excluded=" + std::to_string(scan.bartender) + " not_minion_cardid=" +
                  std::to_string(scan.not_minion) + " counted=" + std::to_string(scan.counted) +
                  " bartender_pid=" + df::opt_int(scan.bartender_pid) +
                  " distinct_names=" + std::to_string(scan.distinct) + " =====");
  if (scan.counted == 0) {
    lines.push_back(
        "  (nothing was counted this poll — check wrong_zone/bartender_excluded/"
        "not_minion_cardid above for where everything got filtered out)");
  }
  lines.insert(lines.end(), scan.samples.begin(), scan.samples.end());
  common::append_diag_lines(path, lines, cap);
}

}  // namespace hs_log_reader
