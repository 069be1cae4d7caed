// The unseeded default generator.
#include "combat_engine/rng.h"

#include <random>

namespace combat_engine {

Rng& default_rng() {
  thread_local Rng rng = [] {
    std::random_device rd;
    uint64_t seed = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    return Rng(seed);
  }();
  return rng;
}

}  // namespace combat_engine
