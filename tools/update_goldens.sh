#!/usr/bin/env bash
# Rewrites the reviewed final snapshots of the demo matches from the current build. Review the
# difference (git diff tests/golden) before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
"$bin/bgkestrel" replay data/demo/Power.log 2>/dev/null > tests/golden/demo_solo_snapshot.json
"$bin/bgkestrel" replay data/demo/duos/Power.log 2>/dev/null > tests/golden/demo_duos_snapshot.json
echo "goldens rewritten; review: git diff tests/golden"
