// Discover ranking: grade, score, an above-tier pull bonus, and the headline.
#include "synergy_engine/discover_ranking.h"

#include <algorithm>

namespace synergy_engine {

std::vector<RankedChoice> classify_discover_choices(const Grader& g,
                                                    const std::vector<std::string>& choices,
                                                    const std::string& comp,
                                                    std::optional<int> current_tier) {
  std::vector<RankedChoice> out;
  if (comp.empty()) {
    for (const auto& c : choices) {
      out.push_back({c, "none", 0.0, "no comp locked yet", static_cast<int>(out.size()) + 1});
    }
    return out;
  }
  for (const auto& c : choices) {
    RankedChoice r;
    r.name = c;
    r.tag = g.classify_card_for_comp(c, comp, current_tier);
    if (r.tag == FILL && !g.fits(c, comp)) r.tag = "none";
    if (r.tag == CORE) {
      r.score = 100.0;
      r.reason = comp + " core engine";
    } else if (r.tag == SUPPORT) {
      r.score = 60.0;
      r.reason = "synergizes with " + comp;
    } else if (r.tag == FILL) {
      r.score = 20.0;
      r.reason = "marginal value";
    } else {
      r.reason = "no synergy";
    }
    if (current_tier && (r.tag == CORE || r.tag == SUPPORT)) {
      auto tier = g.cards().get_card_tier(c);
      if (tier && *tier > *current_tier) {
        r.score += 5.0;
        r.reason += " (above your tier \u2014 strong pull)";
      }
    }
    out.push_back(std::move(r));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const RankedChoice& a, const RankedChoice& b) { return a.score > b.score; });
  for (size_t i = 0; i < out.size(); ++i) out[i].rank = static_cast<int>(i) + 1;
  return out;
}

std::string discover_headline(const std::vector<RankedChoice>& ranked) {
  if (ranked.empty()) return "";
  const auto& first = ranked.front();
  std::string name = first.name.empty() ? "?" : first.name;
  if (first.reason.empty()) return "Pick " + name;
  return "Pick " + name + " \u2014 " + first.reason;
}

}  // namespace synergy_engine
