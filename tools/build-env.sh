# Sourced by the scripts: build settings shared by every build folder.
# ccache must ignore JUCE's __DATE__/__TIME__ uses, and relative paths let build folders share hits.
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
QUENDEL_ROOT="$CCACHE_BASEDIR"
QUENDEL_JOBS=${QUENDEL_JOBS:-$(nproc)}

# quendel_stage <name> <command...>: runs one stage of the test command and, when QUENDEL_STAGE_LOG
# names a file, records how long it took there (tools/run-tests.sh prints the table at the end).
quendel_stage() {
    local name="$1" start=$SECONDS status=0
    shift
    "$@" || status=$?
    if [ -n "${QUENDEL_STAGE_LOG:-}" ]; then
        printf '%s\t%s\t%s\n' "$name" "$((SECONDS - start))" "$([ $status -eq 0 ] && echo ok || echo FAILED)" >>"$QUENDEL_STAGE_LOG"
    fi
    return $status
}
