#!/usr/bin/env bash
# The main job: installs what is missing, builds, installs the plug-ins into the user's plug-in
# folders (~/.vst3 and ~/.vst) and renders a demo phrase through the installed VST3 with the
# project's headless host. Prints the path of the WAV file it wrote.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
source "$here/build-env.sh"
cd "$QUENDEL_ROOT"

artefacts=build/plugin/quendel_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/ZARN-Quendel-7.vst3"
cp -r "$artefacts/VST3/ZARN-Quendel-7.vst3" "$HOME/.vst3/"
cp "$artefacts/VST/libZARN-Quendel-7.so" "$HOME/.vst/ZARN-Quendel-7.so"
echo "Installed $HOME/.vst3/ZARN-Quendel-7.vst3 and $HOME/.vst/ZARN-Quendel-7.so"

out="$QUENDEL_ROOT/build/demo/quendel-demo.wav"
build/tools/host/quendel-host render "$HOME/.vst3/ZARN-Quendel-7.vst3" --rate 48000 --block 256 --out "$out" > build/demo-render.log
cat build/demo-render.log
echo "Demo written to: $out"
