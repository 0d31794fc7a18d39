#!/usr/bin/env bash
# Draws the application icon (src/win32app/res/pulsivo.ico) with ImageMagick: the shape is
# rendered anew at every size (no downscaled bitmap), so each size is crisp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/src/win32app/res/pulsivo.ico"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
frames=()
for s in 16 20 24 32 40 48 64 256; do
  # Coordinates are designed on a 16-unit grid and scaled to the frame.
  k=$(python3 -c "print($s/16)")
  p() { python3 -c "import sys; k=$k; print(' '.join(f'{float(a)*k:.2f}' for a in sys.argv[1:]))" "$@"; }
  lw=$(python3 -c "print(max(1.0, 1.6*$k))")
  bg="roundrectangle $(p 0.5 0.5 15.5 15.5 3.5 3.5)"
  line="polyline $(p 2 9) $(p 5 9) $(p 6.5 5) $(p 8.5 12.5) $(p 10 7) $(p 11 9) $(p 14 9)"
  line="${line//  / }"
  convert -size "${s}x${s}" xc:none \
    -fill '#1565C0' -stroke '#0D47A1' -strokewidth "$(python3 -c "print(max(1, $k*0.8))")" -draw "$bg" \
    -fill none -stroke white -strokewidth "$lw" -draw "stroke-linejoin round stroke-linecap round $(echo "$line" | sed -E 's/([0-9.]+) ([0-9.]+)/\1,\2/g')" \
    "PNG32:$tmp/$s.png"
  frames+=("$tmp/$s.png")
done
convert "${frames[@]}" "$out"
echo "wrote $out"
