// The start-up of the overlay as far as it needs no window: the subsystems and the overlay's
// data tables loaded in their order, the screen measured with its fallbacks, and the layout of
// the five windows.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bg_overlay/context.h"
#include "combat_engine/knowledge.h"
#include "common/folders.h"
#include "hs_log_reader/reference_data.h"
#include "platform/window_toolkit.h"
#include "vantor_overlay/guide_library.h"

namespace bg_overlay {

// The loaded knowledge, in one owner that outlives the context built over it.
struct Subsystems {
  common::Folders folders;
  // The log tracker's reference data, handed to every reader the bridge starts.
  std::shared_ptr<const hs_log_reader::ReferenceData> reference;
  synergy_engine::Engine engine;
  std::unique_ptr<synergy_engine::Grader> grader;  // reads `engine`, so it is built after it
  OverlayTables tables;
  std::unique_ptr<OverlayContext> context;
  // The optional advisors the context's seams are bound to; null when one failed to load.
  std::unique_ptr<combat_engine::CombatKnowledge> combat;
  std::unique_ptr<vantor_overlay::GuideLibrary> guide;
};

// Loads, in order: the log tracker's reference data, the composition engine (required: throws its
// CardDataError), the optional advisors (the combat simulator, the guide compositions; one that
// fails to load leaves its seam empty and its panel on the fallback), and the overlay's data
// tables; then builds the context, binds the seams, and sets the trace file in the resource
// folder.
// `forecast_seed` makes every matchup forecast draw from a generator of its own seeded with it
// (the same answers for the same state); unset, forecasts use the process's generators.
// `learned_cards` is the player's learned cards file: its minions are merged under the shipped
// card data (shipped facts win) into the tracker's reference data and the composition engine.
std::unique_ptr<Subsystems> load_subsystems(
    const common::Folders& folders, std::optional<uint64_t> forecast_seed = std::nullopt,
    const std::optional<std::filesystem::path>& learned_cards = std::nullopt);

// The learned cards of `file` merged under the shipped ones: new card ids and names in the
// reference data, new records in the engine's card knowledge. Returns the names taken in.
std::vector<std::string> merge_learned_cards(const std::filesystem::path& file,
                                             hs_log_reader::ReferenceData& reference,
                                             synergy_engine::Engine& engine);

// Binds the context's seams to the discover advisor over `grader`, the guide compositions (when
// available) and the combat simulator (when loaded). Each must outlive the context.
void bind_advisors(OverlayContext& ctx, const synergy_engine::Grader& grader,
                   const combat_engine::CombatKnowledge* combat,
                   const vantor_overlay::GuideLibrary* guide,
                   std::optional<uint64_t> forecast_seed = std::nullopt);

// Screen width and height: the first source above 0, else 1920 by 1080.
struct ScreenSize {
  int width = 1920;
  int height = 1080;
};
// `native` is the operating system's metric, `secondary` a second toolkit's; either may be
// absent or fail.
int _detect_screen_width(std::optional<int> native, std::optional<int> secondary);
int _detect_screen_height(std::optional<int> native, std::optional<int> secondary);
ScreenSize measure_screen(const platform::WindowToolkit* toolkit);

inline constexpr int GAP = 0;
inline constexpr int TOP_PANEL_W = 279;
inline constexpr int TOP_PANEL_H = 100;
inline constexpr int TOP_PANEL_Y = 10;
inline constexpr int SIDEBAR_W = 276;
inline constexpr int SIDEBAR_TOP = TOP_PANEL_Y + TOP_PANEL_H;
inline constexpr int BOTTOM_MARGIN = 8;

// The five windows in creation order, for a screen of this size; pages under `overlay_dir`.
std::vector<platform::WindowSetup> window_layout(const ScreenSize& screen,
                                                 const std::filesystem::path& overlay_dir);

// The page files start-up requires; the full paths of those missing.
std::vector<std::filesystem::path> missing_pages(const std::filesystem::path& overlay_dir);

}  // namespace bg_overlay
