#!/usr/bin/env bash
# Installs the Debian packages a task needs, by group; quick when all are there:
# tools/deps.sh [--check] [--log FILE] [run|screenshot|firmware|test|bench|windows ...]   (no group: every group)
set -euo pipefail

usage() {
  echo "usage: tools/deps.sh [--check] [--log FILE] [run|screenshot|firmware|test|bench|windows ...]"
  echo "  run         build and run the panel"
  echo "  screenshot  show the panel on a virtual screen and save a picture of it"
  echo "  firmware    build the board program (avr-gcc) and run it on an emulated ATmega328P (simavr)"
  echo "  test        build and run every test (includes screenshot and firmware)"
  echo "  bench       build and run the benchmark programs of bench/ (includes test)"
  echo "  windows     cross-build, test under Wine and package for Windows"
  echo "  no group installs every group; --check installs nothing and fails if any is missing;"
  echo "  --log FILE adds apt-get's output to FILE instead of showing it"
}

group_packages() {
  case $1 in
    run)
      echo cmake g++ make pkgconf ca-certificates \
        qt6-base-dev qt6-serialport-dev libqt6serialport6 qt6-qpa-plugins qt6-wayland \
        qt6-translations-l10n fonts-ipafont-gothic librsvg2-bin libfontconfig-dev libxcb-xkb-dev \
        libsdl2-dev ;;
    screenshot)
      echo xvfb xauth xdotool x11-utils imagemagick ;;
    firmware)
      # libelf-dev: simavr's pkg-config file asks for it.
      echo gcc-avr avr-libc binutils-avr simavr libsimavr-dev libelf-dev ;;
    test)
      group_packages screenshot
      group_packages firmware
      # weston: the Wayland tests' compositor (headless, and inside Xvfb for input); clang-format: the
      # house's format, which the tests check.
      echo libgtest-dev libgmock-dev googletest \
        clang libclang-rt-14-dev clang-format weston \
        dpkg-dev file lintian desktop-file-utils ;;
    bench)
      # The benchmarks build on the tests' pty support; Xlib is for the start-up probe, XTEST for the
      # release bench's real key events, and CuteCom, a Qt serial terminal, is what the panel's
      # start-up is compared against.
      group_packages test
      echo libbenchmark-dev libx11-dev libxtst-dev cutecom ;;
    windows)
      # The host's Qt tools (moc, rcc) serve the cross build; Debian's googletest sources are built for it.
      echo g++-mingw-w64-x86-64-posix qt6-base-dev qt6-translations-l10n googletest \
        wine wine64 nsis zip unzip xz-utils librsvg2-bin imagemagick \
        xvfb xauth xdotool x11-utils python3 ;;
    *) return 1 ;;
  esac
}

check=0
log=
groups=()
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=1 ;;
    --log)
      [ $# -ge 2 ] && [ -n "$2" ] || { echo "deps: --log needs the file to add apt-get's output to" >&2; usage >&2; exit 2; }
      log=$2
      shift ;;
    -h | --help) usage; exit 0 ;;
    run | screenshot | firmware | test | bench | windows) groups+=("$1") ;;
    *) echo "deps: unknown group or option: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[ ${#groups[@]} -gt 0 ] || groups=(run test bench windows)

declare -A wanted=()
packages=()
for g in "${groups[@]}"; do
  for p in $(group_packages "$g"); do
    [ -n "${wanted[$p]:-}" ] && continue
    wanted[$p]=1
    packages+=("$p")
  done
done

# One dpkg-query for the whole list keeps the all-installed case fast; names dpkg has never heard
# of are simply absent from its answer, so they count as missing too.
declare -A installed=()
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ $check = 1 ]; then
  echo "deps: missing: ${missing[*]}"
  exit 1
fi

as_root() {
  echo "deps: as root (e.g. after 'su -'), run:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  echo "deps: once they are installed, run your command again as yourself." >&2
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "deps: this user is not root and sudo is not installed, so they cannot be installed from here." >&2
    as_root
    exit 1
  fi
  sudo=(sudo)
fi
where=
[ -z "$log" ] || where=" (apt-get's output: $log)"
echo "deps: installing ${missing[*]}$where"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300)
# sudo asks for a password on the terminal itself, so its prompt is seen with the output logged.
install_missing() {
  "${sudo[@]}" "${apt[@]}" update && "${sudo[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}
if [ -n "$log" ]; then
  install_missing >>"$log" 2>&1
else
  install_missing
fi || {
  echo "deps: installing failed; the packages still missing: ${missing[*]}$where" >&2
  # A user whom sudo refuses (not in the sudoers file, no password) still learns what root must run.
  [ ${#sudo[@]} -eq 0 ] || as_root
  exit 1
}
