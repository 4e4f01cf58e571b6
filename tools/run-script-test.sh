#!/usr/bin/env bash
# Drives tools/run.sh, tools/test.sh and tools/deps.sh through their options, a missing display and a missing sudo,
# with fake id/dpkg-query/sudo/apt-get on a bare PATH so that nothing is installed and nothing is built. Each
# case runs a copy of the scripts in a checkout of its own; a case marked "built" lets run.sh go on
# through a fake build (hundreds of lines of make's output) to a fake panel and board, to see what the
# terminal gets.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The only real programs the scripts may reach; a fake cmake or xvfb-run leaves a mark when called.
real=(bash env dirname cat realpath mkdir chmod tail sed sleep)
mkdir -p "$work/bin"
for tool in "${real[@]}"; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
fake() {
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$work/$1"
  chmod +x "$work/$1"
}
fake bin/id '
case ${1:-} in
  -u) echo "$FAKE_UID" ;;
  -un) echo "user$FAKE_UID" ;;
  *) echo "uid=$FAKE_UID" ;;
esac'
# Answers as dpkg-query -W -f='${Package} ${db:Status-Status}\n' does, from FAKE_PACKAGES:
# "all", "none", or "all-but NAME..." for packages that are not installed.
fake bin/dpkg-query '
echo "$*" >>"$FAKE_STATE/dpkg-queries"
read -r mode absent <<<"$FAKE_PACKAGES"
for arg in "$@"; do
  case $arg in -*) continue ;; esac
  case $mode in
    all) echo "$arg installed" ;;
    all-but) case " $absent " in *" $arg "*) ;; *) echo "$arg installed" ;; esac ;;
  esac
done'
fake bin/apt-get 'echo "fake-apt-get: $*"'
fake bin/cmake 'echo "cmake $*" >>"$FAKE_STATE/forbidden"; exit 97'
fake bin/xvfb-run 'echo "xvfb-run $*" >>"$FAKE_STATE/forbidden"; exit 97'
mkdir -p "$work/sudo-bin"
fake sudo-bin/sudo 'echo "fake-sudo: $*"; exit "${FAKE_SUDO_STATUS:-0}"'
# A build as make shows it, which leaves a panel and a board behind; each says what Qt would have
# said about the runtime directory it was given.
mkdir -p "$work/build-bin" "$work/built"
qt_says='[ -n "${XDG_RUNTIME_DIR:-}" ] || echo "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to /tmp/runtime-x" >&2'
fake built/vorelin "$qt_says"'
echo "fake-panel: started, runtime $XDG_RUNTIME_DIR"'
fake built/vorelin-board "$qt_says"'
echo "vorelin-board: COM4 -> /dev/pts/99 (press Ctrl+C to stop)"
exec sleep 30'
fake build-bin/cmake '
case ${1:-} in
  --preset) echo "-- Configuring done"; echo "-- Generating done"; echo "-- Build files have been written to: $PWD/build" ;;
  --build)
    for ((i = 0; i <= 300; i++)); do
      printf "[%3d%%] Building CXX object obj%d.o\n" $((i / 3)) "$i"
      [ $((i % 30)) != 0 ] || printf "[%3d%%] Built target target%d\n" $((i / 3)) "$i"
    done
    if [ -n "${FAKE_BUILD_FAILS:-}" ]; then echo "obj301.cpp:1:1: error: boom" >&2; exit 2; fi
    echo "[100%] Built target vorelin"
    built=$(dirname "$0")/../built
    mkdir -p build/app build/board
    cat "$built/vorelin" >build/app/vorelin
    cat "$built/vorelin-board" >build/board/vorelin-board
    chmod +x build/app/vorelin build/board/vorelin-board ;;
  *) echo "fake cmake: $*" >&2; exit 97 ;;
esac'

# sudo: no (not installed), yes (it runs what it is given), refuses (e.g. a user not in sudoers).
# script | arguments | DISPLAY | uid | packages | sudo | status | asks dpkg | must say (;-separated) | must not say
# [| extras, comma-separated: live-com4 (a simulator that runs holds COM4), dead-com4 (its holder has ended),
#    built (run.sh goes on through a fake build to a fake panel), build-fails (that build fails),
#    no-runtime-dir (XDG_RUNTIME_DIR unset)]
# A phrase "log:TEXT" is looked for in the case's build/run.log instead of on the terminal.
cases=(
  "run | --bogus | :0 | 1000 | all | no | 2 | no | unknown option: --bogus;usage: tools/run.sh | starting the panel"
  "run | --no-simulator --verbose | :0 | 1000 | all | no | 2 | no | unknown option: --verbose;usage: tools/run.sh | starting the panel"
  "run | 4 | :0 | 1000 | all | no | 2 | no | unknown option: 4 | starting the panel"
  "run | --help | - | 1000 | all | no | 0 | no | usage: tools/run.sh;--no-simulator;--screenshot FILE | no display"
  "run | --screenshot | - | 1000 | all | no | 2 | no | --screenshot needs the file;usage: tools/run.sh | starting the panel"
  "run | --screenshot --no-simulator | - | 1000 | all | no | 2 | no | --screenshot needs the file | starting the panel"
  "run | --screenshot= | - | 1000 | all | no | 2 | no | --screenshot needs the file | starting the panel"
  "run |  | - | 1000 | none | no | 1 | no | no display here;DISPLAY;WAYLAND_DISPLAY;desktop session;ssh -X;--screenshot | deps:"
  "run | --no-simulator | - | 0 | none | no | 1 | no | no display here;ssh -X | fake-apt-get"
  "run | --screenshot shot.png | - | 1000 | all | no | 0 | yes | with the simulated board on COM4 (no window of its own) on a virtual screen, picture to @CASE@/shot.png;stopping before the build | no display here;and its window"
  "run | --screenshot=sub/shot.png --no-simulator | - | 1000 | all | no | 0 | yes | starting the panel on a virtual screen, picture to @CASE@/sub/shot.png | simulated board"
  "run |  | :0 | 1000 | all | no | 0 | yes | run: starting the panel;stopping before the build | building the panel only"
  "run | --no-simulator | wayland-0 | 1000 | all | no | 0 | yes | run: starting the panel (stopping | simulated board"
  "run | --no-simulator | wayland-gone | 1000 | all | no | 1 | no | WAYLAND_DISPLAY is 'wayland-gone';no Wayland compositor listens at @CASE@/runtime/wayland-gone;DISPLAY is not set | starting the panel"
  "run |  | :0 | 1000 | all-but libgtest-dev | no | 0 | yes | building the panel only: the test packages are not installed | deps: installing"
  "run |  | :0 | 1000 | none | no | 1 | yes | not root and sudo is not installed;as root;apt-get install -y --no-install-recommends;qt6-base-dev;qt6-wayland;qt6-translations-l10n;librsvg2-bin;fonts-ipafont-gothic | libgtest-dev;xdotool;xvfb;clang;lintian;libbenchmark-dev;mingw;starting the panel"
  "run |  | :0 | 1000 | all-but qt6-translations-l10n | no | 1 | yes | missing: qt6-translations-l10n;apt-get install -y --no-install-recommends qt6-translations-l10n | qt6-base-dev;starting the panel"
  "run |  | :0 | 1000 | none | yes | 0 | yes | deps: installing;qt6-translations-l10n;apt-get's output: @CASE@/checkout/build/run.log;log:fake-sudo: env DEBIAN_FRONTEND=noninteractive apt-get;log:install -y --no-install-recommends;log:librsvg2-bin | fake-sudo;libgtest-dev;xdotool;lintian;mingw;log:libgtest-dev"
  "run |  | :0 | 1000 | all-but librsvg2-bin | refuses | 1 | yes | installing failed;as root;apt-get install -y --no-install-recommends librsvg2-bin | starting the panel"
  "run | --screenshot out.png | - | 0 | none | no | 0 | yes | log:fake-apt-get: -q -o DPkg::Lock::Timeout=300 update;xvfb;xauth;xdotool;imagemagick;qt6-base-dev | fake-sudo;fake-apt-get;libgtest-dev;lintian;clang;mingw"
  "run |  | :0 | 1000 | all | no | 0 | yes | already serves COM4 (process @LIVE@);against the simulated board already on COM4 | with the simulated board on COM4 | live-com4"
  "run |  | :0 | 1000 | all | no | 0 | yes | with the simulated board on COM4 | already serves | dead-com4"
  "run |  | :0 | 1000 | all | no | 0 | yes | run: configuring build/ (the build's output goes to @CASE@/checkout/build/run.log);run: building 0%;run: building 50%;run: building 100%;run: starting the panel with the simulated board;fake-panel: started, runtime @CASE@/runtime;log:Configuring done;log:Building CXX object obj300.o;log:Built target vorelin | Building CXX;Built target;Configuring done;QStandardPaths | built"
  "run | --no-simulator | :0 | 1000 | all | no | 0 | yes | run: building 100%;fake-panel: started, runtime @CASE@/tmp/runtime-user1000 | QStandardPaths;XDG_RUNTIME_DIR | built,no-runtime-dir"
  "run |  | :0 | 1000 | all | no | 1 | yes | the build failed;the end of @CASE@/checkout/build/run.log;obj301.cpp:1:1: error: boom | starting the panel;fake-panel | built,build-fails"
  "test | --help | - | 1000 | all | no | 0 | no | usage: tools/test.sh;--help | deps:;fake-apt-get"
  "test | -h | - | 1000 | all | no | 0 | no | usage: tools/test.sh | deps:"
  "test | --fast | - | 1000 | all | no | 2 | no | unknown option or argument: --fast;usage: tools/test.sh | deps:"
  "deps |  | - | 0 | none | no | 0 | yes | fake-apt-get;qt6-base-dev;qt6-translations-l10n;libgtest-dev;libbenchmark-dev;libx11-dev;clang;xdotool;lintian;desktop-file-utils;g++-mingw-w64-x86-64-posix;wine64;nsis | fake-sudo"
  "deps | windows | - | 0 | none | no | 0 | yes | g++-mingw-w64-x86-64-posix;qt6-base-dev;googletest;wine;nsis;zip;unzip;xz-utils;librsvg2-bin;imagemagick | libgtest-dev;clang;lintian"
  "deps | test | - | 1000 | all-but lintian | no | 1 | yes | missing: lintian;as root | qt6-base-dev"
  "deps | test | - | 0 | none | no | 0 | yes | fake-apt-get;libgtest-dev;clang;xvfb;lintian | libbenchmark-dev;libx11-dev;qt6-base-dev"
  "deps | bench | - | 0 | none | no | 0 | yes | fake-apt-get;libbenchmark-dev;libx11-dev;libgtest-dev;xvfb | qt6-base-dev;mingw"
  "deps | --check bench | - | 0 | all-but libx11-dev | no | 1 | yes | deps: missing: libx11-dev | fake-apt-get"
  "deps |  | - | 1000 | all | no | 0 | yes |  | deps:"
  "deps | --check | - | 0 | all-but nsis | no | 1 | yes | deps: missing: nsis | fake-apt-get"
  "deps | lab | - | 0 | all | no | 2 | no | unknown group or option: lab;usage: tools/deps.sh | fake-apt-get"
)

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; echo "${s%"${s##*[![:space:]]}"}"; }

failures=0
n=0
for row in "${cases[@]}"; do
  n=$((n + 1))
  IFS='|' read -r script args display uid packages sudo status asks say nosay extras <<<"$row"
  script=$(trim "$script"); args=$(trim "$args"); display=$(trim "$display"); uid=$(trim "$uid")
  packages=$(trim "$packages"); sudo=$(trim "$sudo"); status=$(trim "$status"); asks=$(trim "$asks")
  say=$(trim "$say"); nosay=$(trim "$nosay"); extras=",$(trim "$extras"),"
  name="$script.sh ${args:-(no arguments)} [display=$display uid=$uid packages=$packages sudo=$sudo]"

  case_dir="$work/case$n"
  mkdir -p "$case_dir/home" "$case_dir/runtime" "$case_dir/state" "$case_dir/tmp" "$case_dir/checkout/tools"
  chmod 700 "$case_dir/runtime"
  cp "$top"/tools/{run,deps,test}.sh "$case_dir/checkout/tools/"
  # A registration as the simulator leaves it: the link to its device, and its lock naming its pid.
  registration=
  case $extras in *,live-com4,*) registration=live-com4 ;; *,dead-com4,*) registration=dead-com4 ;; esac
  case $registration in
    live-com4 | dead-com4)
      mkdir -p "$case_dir/runtime/vorelin"
      ln -s /dev/null "$case_dir/runtime/vorelin/COM4"
      holder=$$
      if [ "$registration" = dead-com4 ]; then
        bash -c 'exit 0' & holder=$!
        wait "$holder"
      fi
      printf '%s\nvorelin-board\nhost\n' "$holder" >"$case_dir/runtime/vorelin/COM4.lock" ;;
  esac
  path="$work/bin"
  [ "$sudo" = no ] || path="$work/sudo-bin:$path"
  [[ $extras != *,built,* ]] || path="$work/build-bin:$path"
  vars=(HOME="$case_dir/home" TMPDIR="$case_dir/tmp" PATH="$path" LANG=C.UTF-8
        FAKE_UID="$uid" FAKE_PACKAGES="$packages" FAKE_STATE="$case_dir/state")
  [[ $extras == *,no-runtime-dir,* ]] || vars+=(XDG_RUNTIME_DIR="$case_dir/runtime")
  [[ $extras != *,build-fails,* ]] || vars+=(FAKE_BUILD_FAILS=1)
  [ "$sudo" = refuses ] && vars+=(FAKE_SUDO_STATUS=1)
  case $display in
    -) ;;
    wayland-*)
      vars+=(WAYLAND_DISPLAY="$display")
      # A compositor's socket, for the name that stands for a live one; perl-base is always there.
      [ "$display" != wayland-0 ] || perl -MIO::Socket::UNIX \
        -e 'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 1) or die' "$case_dir/runtime/$display" ;;
    *) vars+=(DISPLAY="$display") ;;
  esac
  [ "$script" != run ] || [[ $extras == *,built,* ]] || vars+=(VORELIN_RUN_STOP_BEFORE_BUILD=1)
  read -r -a argv <<<"$args"

  out=$(cd "$case_dir" && env -i "${vars[@]}" "$(command -v bash)" "$case_dir/checkout/tools/$script.sh" "${argv[@]}" 2>&1)
  rc=$?
  logged=$(cat "$case_dir/checkout/build/run.log" 2>/dev/null)
  # What the phrase is looked for in: the terminal, or the log for "log:".
  said() { if [[ $1 == log:* ]]; then grep -qF -- "${1#log:}" <<<"$logged"; else grep -qF -- "$1" <<<"$out"; fi; }

  problems=()
  [ "$rc" = "$status" ] || problems+=("ended with status $rc, expected $status")
  if [ -n "$say" ]; then
    say=${say//@LIVE@/$$}
    IFS=';' read -r -a phrases <<<"${say//@CASE@/$case_dir}"
    for p in "${phrases[@]}"; do
      said "$p" || problems+=("does not say: $p")
    done
  fi
  if [ -n "$nosay" ]; then
    IFS=';' read -r -a phrases <<<"$nosay"
    for p in "${phrases[@]}"; do
      said "$p" && problems+=("says what it must not: $p")
    done
  fi
  # A build of hundreds of lines comes to the terminal as a line per step.
  if [[ $extras == *,built,* ]] && [ "$rc" = 0 ] && [ "$(wc -l <<<"$out")" -gt 12 ]; then
    problems+=("printed $(wc -l <<<"$out") lines, more than a line per step")
  fi
  [ -e "$case_dir/state/forbidden" ] && problems+=("tried to build or start: $(cat "$case_dir/state/forbidden")")
  if [ "$asks" = no ] && [ -e "$case_dir/state/dpkg-queries" ]; then
    problems+=("looked up packages although it should have stopped first")
  fi
  [ -z "$(ls -A "$case_dir/home")" ] || problems+=("wrote into HOME: $(ls -A "$case_dir/home")")
  if [[ $extras == *,no-runtime-dir,* ]]; then
    made=$case_dir/tmp/runtime-user$uid
    [ "$(stat -c %a "$made" 2>/dev/null)" = 700 ] || problems+=("made no private runtime directory $made")
  fi

  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok    $name"
  else
    failures=$((failures + 1))
    echo "FAIL  $name"
    printf '        %s\n' "${problems[@]}"
    sed 's/^/        | /' <<<"$out"
  fi
done
[ $failures -eq 0 ] || { echo "run-script-test: $failures case(s) failed"; exit 1; }
echo "run-script-test: all cases passed"
