# The scripts' one way to wait: sourced, never run. Every wait is for something observable.
# wait_for [-every INTERVAL] SECONDS COMMAND...: runs COMMAND until it succeeds, every INTERVAL seconds
# (0.02 unless told: a COMMAND that acts, such as a key press, may need the other side to catch up);
# fails once SECONDS have passed.
wait_for() {
  local interval=0.02
  if [ "$1" = -every ]; then
    interval=$2
    shift 2
  fi
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep "$interval"
  done
}

# save_when_painted SECONDS WINDOW_ID OUT.png: saves the window's picture once it has been painted.
# A window is mapped before anything is drawn in it, so the picture is taken once a grab has more
# than one colour and two grabs in a row agree: neither an empty frame nor a half-painted one is saved.
save_when_painted() {
  local seconds=$1 id=$2 out=$3 grab last= now
  grab=$(mktemp --suffix=.png)
  painted() {
    import -window "$id" "$grab" 2>/dev/null || return 1
    [ "$(identify -format '%k' "$grab")" -gt 1 ] || return 1
    now=$(identify -format '%#' "$grab")
    [ "$now" = "$last" ] && return 0
    last=$now
    return 1
  }
  if wait_for "$seconds" painted; then
    [ -z "$out" ] || cp "$grab" "$out"
    rm -f "$grab"
  else
    rm -f "$grab"
    return 1
  fi
}

# wait_painted SECONDS WINDOW_ID: waits until the window has been painted, as save_when_painted does.
wait_painted() {
  save_when_painted "$1" "$2" ""
}
