// Start-up without windows: the screen's fallbacks, the five windows' layout and the pages.
#include "bg_overlay/startup.h"

#include <gtest/gtest.h>

#include "platform/headless_toolkit.h"
#include "support/test_support.h"

namespace bg_overlay {
namespace {

// The first argument wins if it is above zero, then the second, then the fixed default. Zero,
// negative and absent values are all passed over: (0, 1024) gives 1024 and (-5, absent) gives
// 1080.
TEST(Startup, ScreenSizeFallsBackTo1920By1080) {
  EXPECT_EQ(_detect_screen_width(2560, 1024), 2560);
  EXPECT_EQ(_detect_screen_width(0, 1024), 1024);
  EXPECT_EQ(_detect_screen_width(std::nullopt, -1), 1920);
  EXPECT_EQ(_detect_screen_height(-5, std::nullopt), 1080);
  EXPECT_EQ(_detect_screen_height(std::nullopt, 768), 768);
  platform::HeadlessToolkit tk;
  // A toolkit that has not been given a size and, further down, no toolkit at all both end at the
  // default size.
  ScreenSize none = measure_screen(&tk);
  EXPECT_EQ(none.width, 1920);
  EXPECT_EQ(none.height, 1080);
  tk.set_screen_size(std::pair{1366, 768});
  EXPECT_EQ(measure_screen(&tk).height, 768);
  EXPECT_EQ(measure_screen(nullptr).width, 1920);
}

TEST(Startup, LayoutOfTheFiveWindows) {
  auto v = window_layout({1920, 1080}, "/o");
  ASSERT_EQ(v.size(), 5u);
  // On a screen 1920 wide the right-hand windows end at the edge: 1920 - 279 = 1641 and 1920 - 276
  // = 1644. The settings window is centred, (1920 - 720) / 2 = 600, and is the one that starts
  // hidden.
  struct Row {
    const char* title;
    const char* page;
    int w, h, x, y;
    bool hidden;
  } rows[] = {{"BG Kestrel TopLeft", "top_left.html", 279, 100, 0, 10, false},
              {"BG Kestrel TopRight", "top_right.html", 279, 100, 1641, 10, false},
              {"BG Kestrel Left", "left.html", 276, 800, 0, 110, false},
              {"BG Kestrel Right", "right.html", 276, 800, 1644, 110, false},
              {"BG Kestrel Settings", "settings.html", 720, 540, 600, 270, true}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(v[i].title, rows[i].title);
    // The expected path is joined the way the platform does it, so the separator matches on each
    // system.
    EXPECT_EQ(v[i].page, (std::filesystem::path("/o") / rows[i].page).string());
    EXPECT_EQ(v[i].width, rows[i].w);
    EXPECT_EQ(v[i].height, rows[i].h);
    EXPECT_EQ(v[i].x, rows[i].x);
    EXPECT_EQ(v[i].y, rows[i].y);
    EXPECT_EQ(v[i].hidden, rows[i].hidden);
    EXPECT_TRUE(v[i].frameless && v[i].on_top && v[i].transparent && !v[i].resizable);
    EXPECT_EQ(v[i].background, "#000000");
  }
  auto small = window_layout({1366, 768}, "/o");
  // The side windows give up height on a low screen, 650 instead of 800 at a height of 768.
  EXPECT_EQ(small[2].height, 650);
  EXPECT_EQ(small[4].y, 270);  // the settings window's top ignores the measured height
  // The width does follow the measured screen: (1366 - 720) / 2 = 323.
  EXPECT_EQ(small[4].x, 323);
}

TEST(Startup, MissingPagesListedWithFullPaths) {
  test_support::TempDir dir;
  // One of the five pages exists, so four are missing. They are listed in layout order, with
  // top_left.html first and settings.html last.
  test_support::write_file(dir / "left.html", "<html></html>");
  auto missing = missing_pages(dir.path());
  ASSERT_EQ(missing.size(), 4u);
  EXPECT_EQ(missing[0], dir / "top_left.html");
  EXPECT_EQ(missing[3], dir / "settings.html");
}

TEST(Startup, RequiredCardDataMissingStopsTheLoad) {
  test_support::TempDir dir;
  common::Folders f;
  f.resource = dir.path();
  f.working = dir.path();
  // The folder is empty, so the loader finds no card data. It must throw to its caller and not
  // return half-loaded knowledge.
  EXPECT_THROW(load_subsystems(f), synergy_engine::CardDataError);
}

// The player's learned cards reach the advisors at start, under the shipped data: a new card is
// known to the engine and the tracker, a shipped card keeps its shipped facts.
TEST(Startup, LearnedCardsAreMergedUnderTheShippedData) {
  test_support::TempDir dir;
  const auto file = dir / "learned_cards.json";
  // The first card is new; the second uses a shipped card's name with a different tier, which
  // shows whose facts win.
  test_support::write_file(file, R"({"cards": [
        {"card_id": "BG99_900", "name": "Freshly Patched", "tier": 4, "atk": 5, "health": 6,
         "tribes": ["Naga"], "keywords": ["taunt"], "seen_in": "tavern"},
        {"card_id": "BG20_100", "name": "Razorfen Geomancer", "tier": 6, "atk": 9, "health": 9,
         "tribes": ["Quilboar"], "keywords": [], "seen_in": "board"}]})");
  const auto data = test_support::source_dir() / "data";
  common::Folders f{data, data, std::nullopt};
  auto s = load_subsystems(f, std::nullopt, file);
  EXPECT_EQ(s->engine.cards.get_card_tier("Freshly Patched"), 4);
  // The learned file says tier 6, but the shipped tier 1 stands.
  EXPECT_EQ(s->engine.cards.get_card_tier("Razorfen Geomancer"), 1);
  EXPECT_EQ(s->reference->card_id_to_name.at("BG99_900"), "Freshly Patched");
  EXPECT_EQ(s->reference->name_to_race.at("Freshly Patched"), "Naga");
  // Loading without the learned file does not know the new card, so the merge is tied to that
  // argument and leaves nothing behind for later loads.
  auto plain = load_subsystems(f);
  EXPECT_EQ(plain->engine.cards.get_card_tier("Freshly Patched"), std::nullopt);
}

}  // namespace
}  // namespace bg_overlay
