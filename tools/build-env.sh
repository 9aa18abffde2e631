# Sourced by the scripts: build settings shared by every build folder.
# ccache must ignore JUCE's __DATE__/__TIME__ uses, and relative paths let build folders share hits.
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
QUENDEL_ROOT="$CCACHE_BASEDIR"
QUENDEL_JOBS=${QUENDEL_JOBS:-$(nproc)}
