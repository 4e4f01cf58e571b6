# The end-to-end scripts' own world: sourced, never run. A private runtime directory (so that no
# panel or board registered elsewhere on the machine is seen), the processes the script starts listed
# in `pids`, and all of it gone when the script ends. A script with more to tidy defines
# `cleanup_more`, which runs after its processes have ended and before the directory goes.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if declare -F cleanup_more >/dev/null; then cleanup_more; fi
  rm -rf "$runtime"
}
trap cleanup EXIT
