#!/usr/bin/env bash
# Renders src/shell/icon/app_icon.svg into src/shell/icon/123.ico (16 to 256 pixels).
# Needs rsvg-convert and ImageMagick (Debian: librsvg2-bin imagemagick). The build copies the
# stored 123.ico beside the program; run this after changing the drawing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)/src/shell/icon"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 20 24 32 40 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$here/app_icon.svg" -o "$work/$size.png"
  pngs+=("$work/$size.png")
done
convert "${pngs[@]}" "$here/123.ico"
