#!/usr/bin/env bash
# The main job: installs what is missing, builds, installs the plug-ins into the user's plug-in
# folders (~/.vst3 and ~/.vst) and renders a demo phrase through the installed VST3 with the
# project's headless host, and takes a picture of the plug-in's editor as a DAW shows it (in a
# window on a private Xvfb display). Prints the paths of the WAV file and the picture.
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

picture="$QUENDEL_ROOT/build/demo/quendel-editor.png"
xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" \
    build/tools/host/quendel-host editor "$HOME/.vst3/ZARN-Quendel-7.vst3" --out "$picture" > build/demo-editor.log
cat build/demo-editor.log
echo "Demo written to: $out"
echo "Editor picture written to: $picture"
