# Sourced: a Wine prefix owned by the calling script, made in a temporary folder and, with everything
# running in it, removed when the script exits.

# Make a fresh prefix in WINEPREFIX; leaves mono and gecko out, which nothing here needs and which would
# otherwise ask to be downloaded.
wine_prefix_make() {
    wine_prefix_root=$(mktemp -d "${TMPDIR:-/tmp}/vorelin-wine.XXXXXX")
    export WINEPREFIX="$wine_prefix_root/prefix"
    export WINEARCH=win64
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    export XDG_RUNTIME_DIR="$wine_prefix_root/runtime"
    export HOME="$wine_prefix_root/home"
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    trap wine_prefix_remove EXIT
    # Without a display wineboot has nothing to show; the prefix is made the same.
    env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i >/dev/null 2>&1
    wineserver -w
}

# Ends this prefix's processes only (wineserver -k acts on WINEPREFIX) and removes its folder.
wine_prefix_remove() {
    if [[ -n ${wine_prefix_root:-} && -d $wine_prefix_root ]]; then
        wineserver -k >/dev/null 2>&1 || true
        rm -rf "$wine_prefix_root"
    fi
}

# A Unix path as Wine's Z: drive names it.
wine_windows_path() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}
