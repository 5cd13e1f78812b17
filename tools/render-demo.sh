#!/usr/bin/env bash
# The main job: builds the plug-in and the tools (default preset), writes the demo project,
# embeds it into a copy of the plug-in and renders examples/demo.mid through that copy with the
# command-line host. Ends by saying where the WAV file is.
#
#   bash tools/render-demo.sh
#
# On a fresh Debian 12 machine it first installs the build packages that are missing, as
# .ci/run does (that needs root).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

source tools/packages.sh
install_missing render-demo "${build_packages[@]}"

echo "=== building (preset default) ==="
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" \
  --target velostrum_vst embed_project make_demo_project vlhost

build=$root/build/default
out=$root/build/demo
mkdir -p "$out"

echo "=== demo project ==="
"$build/tools/make_demo_project" "$out/demo.vl1"
"$build/tools/embed_project" "$out/demo.vl1" "$build/plugin/velostrum_vst.so" \
  "$out/VelostrumDemo.so"

echo "=== rendering examples/demo.mid ==="
"$build/tools/vlhost" "$out/VelostrumDemo.so" --midi "$root/examples/demo.mid" \
  --rate 44100 --block 512 --output "$out/demo.wav"

echo
echo "WAV file: $out/demo.wav"
echo "(the plug-in that played it: $out/VelostrumDemo.so)"
