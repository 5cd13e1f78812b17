#!/usr/bin/env bash
# Builds the demo plug-in and renders a MIDI file through it. The demo project maker and the
# plug-in shell are not in this tree yet.
set -euo pipefail
echo "render-demo: the demo plug-in is not built yet; see README.md" >&2
exit 1
