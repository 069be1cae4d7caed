#!/usr/bin/env bash
# Rewrites the reviewed final snapshots and overlay states of the demo matches from the current
# build (the states' timestamps set to 0). Review the difference (git diff tests/golden) before
# committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
"$bin/bgkestrel" replay data/demo/Power.log 2>/dev/null > tests/golden/demo_solo_snapshot.json
"$bin/bgkestrel" replay data/demo/duos/Power.log 2>/dev/null > tests/golden/demo_duos_snapshot.json
mask_time='import json, sys
d = json.load(sys.stdin)
d["meta"]["timestamp"] = 0
print(json.dumps(d, indent=2, ensure_ascii=False))'
"$bin/bgkestrel" state --seed 1 --replay data/demo/Power.log 2>/dev/null | python3 -c "$mask_time" \
  > tests/golden/demo_solo_state.json
"$bin/bgkestrel" state --seed 1 --replay data/demo/duos/Power.log 2>/dev/null | python3 -c "$mask_time" \
  > tests/golden/demo_duos_state.json
echo "goldens rewritten; review: git diff tests/golden"
