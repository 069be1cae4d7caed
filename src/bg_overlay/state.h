// The overlay state: one document, rebuilt once a second from the match snapshot, that every
// overlay page renders without further computation. `build_state` is its only producer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bg_overlay/context.h"
#include "bg_overlay/json_util.h"
#include "hs_log_reader/snapshot.h"

namespace bg_overlay {

// The state for a snapshot. Runs on the pump thread; keeps nothing between calls but the
// shop-tribe trace's signature. Failures of scoring, lock detection, sell order and the
// discover advisor are contained; any other failure is thrown to the caller.
Json build_state(const OverlayContext& ctx, const hs_log_reader::MatchSnapshot& s);
// No snapshot gives the no-snapshot state.
Json build_state(const OverlayContext& ctx, const std::optional<hs_log_reader::MatchSnapshot>& s);

// A snapshot document as tests and files give it: null or an empty map is no snapshot yet;
// anything else goes through hs_log_reader::from_json (which refuses a document that is not a
// map).
std::optional<hs_log_reader::MatchSnapshot> read_snapshot(const Json& doc);

// The no-snapshot state: {"meta": {}, "error": "no snapshot yet"}.
Json no_snapshot_state();
// The "waiting" member of the no-snapshot state while the reader looks for the log.
Json waiting_member(const std::string& looking_in, const std::string& log_config);
// `state` with `waiting` added when it is the no-snapshot state and `waiting` is not null.
Json with_waiting(Json state, const Json& waiting);

// The composition the board's grades point to, used only when scoring failed; absent when the
// board is empty or no composition earns a point.
std::optional<std::string> _guess_best_comp(const OverlayContext& ctx,
                                            const std::vector<std::string>& board);
Json _compute_triple_state(const hs_log_reader::MatchSnapshot& s);
Json _build_discover(const OverlayContext& ctx, const hs_log_reader::MatchSnapshot& s,
                     const std::optional<std::string>& comp_name);
// The pace from the state's `meta` member (its gold, max_gold and tier).
Json _build_pace(const Json& meta);
inline Json _hs_display_turn(const Json& turn, const Json& /*phase*/) { return turn; }

// The composition shown when none is chosen.
inline constexpr const char* kNoComp = "\xE2\x80\x94";

}  // namespace bg_overlay
