// Saying once per place that a contained failure happened.
#include "bg_overlay/contained.h"

#include <mutex>
#include <set>
#include <string>

#include "common/console.h"

namespace bg_overlay {

void report_contained(const char* what, const std::exception& e) {
  static std::mutex mu;
  static std::set<std::string> said;
  {
    std::lock_guard l(mu);
    if (!said.insert(what).second) return;
  }
  common::console_tagged("overlay", std::string(what) + " failed: " + e.what());
}

}  // namespace bg_overlay
