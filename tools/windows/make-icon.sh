#!/usr/bin/env bash
# Renders the panel's SVG at the sizes Windows picks from (title bar, task bar, Explorer) and packs
# them into one .ico. Usage: make-icon.sh SOURCE.svg OUTPUT.ico
set -euo pipefail
svg=$1
ico=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 24 32 48 64 256; do
    rsvg-convert --width "$size" --height "$size" --output "$work/$size.png" "$svg"
    pngs+=("$work/$size.png")
done
convert "${pngs[@]}" "$work/icon.ico"
mv "$work/icon.ico" "$ico"
