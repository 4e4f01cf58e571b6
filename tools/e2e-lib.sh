# What the end-to-end scripts share to drive the panel: sourced, never run.

# read_places COMMAND...: the window's controls from the control table, as COMMAND prints them
# ("name x y byte" a line; "-" for a control that sends no byte), into the arrays x, y and byte by
# name, and `names` in the table's order. Fails when COMMAND printed none.
read_places() {
  declare -gA x y byte
  names=()
  local name px py b
  while read -r name px py b; do
    x[$name]=$px y[$name]=$py byte[$name]=$b
    names+=("$name")
  done < <("$@" | tr -d '\r')
  [ "${#names[@]}" -gt 0 ]
}

# bytes LOG: the bytes a simulated board's log shows received, in order, as "0x78 0x73 ".
bytes_in() {
  awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^0x[0-9a-f][0-9a-f]$/) printf "%s ", $i }' "$1"
}

# click_at [-nosync] WINDOW X Y: a left click at X,Y of WINDOW. With --sync xdotool waits until the
# pointer is there, which Wine never reports for a pointer already in place (-nosync).
click_at() {
  local sync=--sync
  if [ "$1" = -nosync ]; then
    sync=
    shift
  fi
  xdotool mousemove $sync --window "$1" "$2" "$3" click 1
}
