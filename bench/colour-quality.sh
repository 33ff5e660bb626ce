#!/usr/bin/env bash
# How close velmora-kit's "BMP Palette" export of a true-colour picture comes to it, against
# pngquant and ImageMagick at the same 63 colours; a benchmark, not part of the tests.
#
# Each picture, 100 x 100 true colour like the kit's front, goes through
#   velmora-kit export --convert --front PICTURE --palette front  (into a copy of the sample kit)
#   velmora-kit extract --image front --level 0 --format png      (back out of the kit)
# and is compared with the picture: PSNR, SSIM and mean CIEDE2000 (bench/colour-metrics.py,
# on Debian's python3-skimage); pngquant 63 --nofs and ImageMagick +dither -colors 63 reduce
# the same picture, and velmora's --dither is set against pngquant 63's own dithering. The pictures are made here, from ImageMagick's built-in images
# and drawings (artwork, textures, gradients and shaded renderings); they were chosen before
# any measurement and are not tuned against. Last, the conversion of a 4096 x 4096 picture
# is timed against pngquant on it.
#
# Installs pngquant, ImageMagick and python3-skimage when missing, builds velmora-kit when it is not built.
#
#   bash bench/colour-quality.sh
#   KEEP=/tmp/pictures bash bench/colour-quality.sh   # keeps the pictures and results there
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh

COMPARE=/usr/bin/compare
COLOURS=63
BIG=4096

need=()
[ -x "$MAGICK" ] && [ -x "$COMPARE" ] || need+=(imagemagick)
[ -x "$PNGQUANT" ] || need+=(pngquant)
"$PYTHON" -c 'import skimage' 2>/dev/null || need+=(python3-skimage)
[ -f "$FONT" ] || need+=(fonts-liberation)
bench_install "${need[@]}"
SKIMAGE_DATA=$("$PYTHON" -c 'import os, skimage.data; print(os.path.dirname(skimage.data.__file__))')
bench_velmora

bench_workdir
pictures="$work/pictures"
mkdir -p "$pictures"

# ---- the pictures ------------------------------------------------------------------------
S=100x100
make() {  # NAME, then ImageMagick's arguments up to the output
  local name=$1
  shift
  "$MAGICK" "$@" -alpha off -depth 8 "PNG24:$pictures/$name.png"
}
make logo logo: -resize "$S!"
make logo-wizard logo: -crop 300x340+330+80 +repage -resize "$S!"
make logo-soft logo: -resize "$S!" -blur 0x0.8
make rose rose: -resize "$S!"
make rose-swirl rose: -resize "$S!" -swirl 180
make rose-relief rose: -resize "$S!" \( +clone -shade 110x30 \) -compose overlay -composite
make wizard wizard: -resize "$S!"
make wizard-paint wizard: -paint 3 -resize "$S!"
make granite granite: -resize "$S!"
make netscape netscape: -resize "$S!"
make hald hald:3 -resize "$S!"
make plasma -size "$S" -seed 3 plasma:fractal
make plasma-soft -size "$S" -seed 7 plasma:red-blue -blur 0x1
make plasma-green -size "$S" -seed 11 plasma:green-yellow
make plasma-relief -size "$S" -seed 5 plasma:fractal -blur 0x1 \( +clone -blur 0x2 -shade 120x45 \) \
  -compose overlay -composite
make radial -size "$S" radial-gradient:yellow-navy
make gradient-field -size "$S" xc: -channel R -fx 'i/w' -channel G -fx 'j/h' -channel B -fx '(1-i/w)*(1-j/h)' +channel
make stripes -size "$S" xc: -fx 'sin(i/5+j/9)*0.5+0.5' +level-colors darkgreen,gold
make sphere -size "$S" xc: -channel R -fx 'd=hypot(i-50,j-50)/42; d<1 ? 0.15+0.85*sqrt(1-d*d)*(1-(i+j)/250) : 0.1' \
  -channel G -fx 'd=hypot(i-50,j-50)/42; d<1 ? 0.05+0.5*sqrt(1-d*d)*(1-(i+j)/250) : 0.15' \
  -channel B -fx 'd=hypot(i-50,j-50)/42; d<1 ? 0.1*sqrt(1-d*d) : 0.35+0.3*j/h' +channel
make noise -size "$S" xc: -seed 9 +noise Random -blur 0x2 -normalize
make checker -size "$S" pattern:checkerboard -scale 400% -crop "$S+0+0" +repage -fill firebrick -opaque black \
  -fill wheat -opaque white -rotate 20 -gravity center -crop "$S+0+0" +repage -blur 0x1.2
make shapes -size "$S" xc:skyblue -fill gold -draw 'circle 28,28 28,10' -fill forestgreen \
  -draw 'polygon 0,100 0,70 40,55 75,72 100,60 100,100' -fill sienna -draw 'rectangle 60,35 80,70' \
  -fill firebrick -draw 'polygon 55,38 70,20 85,38' -blur 0x0.6
# Kinds added after the palette's weighting was chosen, to check that it holds beyond the
# pictures above: a hue sweep, kit patterns, a crest and sponsor text, a woven fabric, and
# photographs that scikit-image ships.
make hues -size "$S" xc: -colorspace HSL -channel R -fx '0.33+0.4*i/w' -channel G -fx 0.9 -channel B \
  -fx '0.25+0.5*j/h' +channel -colorspace sRGB
make pinstripes -size "$S" gradient:'#1d3160-#0b1430' -fill '#e8e8e8' -stroke '#e8e8e8' -draw "$(
  for x in $(seq 3 7.5 99); do printf 'line %s,0 %s,99 ' "$x" "$x"; done)" -blur 0x0.4
make hoops -size "$S" xc: -fx 'floor(j/12)%2 ? 0.85+0.15*i/w : 0.25*(1-i/w)' +level-colors '#006400,#f5f5dc'
make crest -size "$S" radial-gradient:'#1e5bb8-#0a1f44' -fill '#f5d000' -stroke white -strokewidth 2 \
  -draw 'polygon 50,10 86,24 80,68 50,90 20,68 14,24' -stroke none -fill '#c8102e' -draw 'circle 50,46 50,30' \
  -font "$FONT" -fill white -pointsize 18 -gravity center -annotate +0-4 'FC' -pointsize 8 -annotate +0+30 'EST 1901'
make sponsor -size "$S" xc:'#f4f4f4' -font "$FONT" -fill '#c8102e' -pointsize 19 -annotate +4+34 'VELMORA' \
  -fill '#002855' -pointsize 9 -annotate +5+52 'Official Partner 2024' -fill '#1a7f37' -pointsize 7 \
  -annotate +5+66 'www.velmora.example' -blur 0x0.3
make fabric -size "$S" pattern:crosshatch30 -fill '#7a1f2b' -opaque black -fill '#c99a2e' -opaque white \
  -seed 2 -attenuate 0.4 +noise Gaussian -blur 0x0.5
for photo in astronaut chelsea coffee rocket motorcycle_left; do
  make "photo-${photo%_left}" "$SKIMAGE_DATA/$photo".* -resize "$S^" -gravity center -extent "$S"
done

# ---- velmora, pngquant and ImageMagick on each ------------------------------------------

manifest="$work/manifest"
: >"$manifest"
for picture in "$pictures"/*.png; do
  name=$(basename "$picture" .png)
  out="$work/out/$name"
  mkdir -p "$out"
  ppm "$picture" "$out/picture.ppm"
  front "$picture" "$out/velmora.ppm"
  front "$picture" "$out/velmora-dither.ppm" --dither
  "$PNGQUANT" "$COLOURS" --nofs --force --output "$out/pngquant.png" "$picture"
  "$PNGQUANT" "$COLOURS" --force --output "$out/pngquant-dither.png" "$picture"
  "$MAGICK" "$picture" +dither -colors "$COLOURS" "PNG24:$out/magick.png"
  for kind in pngquant pngquant-dither magick; do ppm "$out/$kind.png" "$out/$kind.ppm"; done
  for kind in velmora pngquant magick velmora-dither pngquant-dither; do
    echo "$name/$kind $out/picture.ppm $out/$kind.ppm" >>"$manifest"
  done
done
results="$work/results"
"$PYTHON" "$METRICS" --no-cap "$manifest" >"$results"

printf '%-15s %22s %22s %7s %15s\n' "" velmora pngquant magick "dithered v, pq"
printf '%-15s %7s %7s %6s %7s %7s %6s %7s %7s %7s\n' picture PSNR SSIM dE PSNR SSIM dE PSNR PSNR PSNR
for picture in "$pictures"/*.png; do
  name=$(basename "$picture" .png)
  printf '%-15s %7.2f %7.4f %6.3f %7.2f %7.4f %6.3f %7.2f %7.2f %7.2f\n' "$name" \
    "$(value "$name" velmora 2)" "$(value "$name" velmora 3)" "$(value "$name" velmora 4)" \
    "$(value "$name" pngquant 2)" "$(value "$name" pngquant 3)" "$(value "$name" pngquant 4)" \
    "$(value "$name" magick 2)" "$(value "$name" velmora-dither 2)" "$(value "$name" pngquant-dither 2)"
done

printf 'median PSNR at %d colours: velmora %.2f dB, pngquant %.2f dB, ImageMagick %.2f dB\n' \
  "$COLOURS" "$(column velmora 2 | median)" "$(column pngquant 2 | median)" "$(column magick 2 | median)"
for kind in velmora pngquant magick velmora-dither pngquant-dither; do
  printf '%-16s median SSIM %.4f, mean CIEDE2000 %.3f\n' "$kind:" "$(column $kind 3 | median)" "$(column $kind 4 | mean)"
done
worst "$pictures" velmora pngquant |
  awk '{ printf "worst against pngquant: %s, velmora %.2f dB, pngquant %.2f dB, difference %+.2f dB\n", $1, $2, $3, $4 }'
worst "$pictures" velmora-dither pngquant-dither |
  awk '{ printf "worst dithered against pngquant dithered: %s, velmora %.2f dB, pngquant %.2f dB, difference %+.2f dB\n", $1, $2, $3, $4 }'

[ "${SPEED:-1}" = 0 ] && exit 0  # SPEED=0: the colours alone

# ---- the conversion of a large picture --------------------------------------------------
big="$work/big.png"
"$MAGICK" -size "${BIG}x${BIG}" -seed 1 plasma:fractal -alpha off -depth 8 "PNG24:$big"
seconds() {  # COMMAND...: its wall-clock seconds
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
}
cp "$KIT" "$work/big.fsh" && chmod u+w "$work/big.fsh"
v_s=$(seconds "$VELMORA" export --convert --front "$big" --palette front --dry-run "$work/big.fsh")
p_s=$(seconds "$PNGQUANT" "$COLOURS" --nofs --force --output "$work/big-pngquant.png" "$big")
echo "conversion at ${BIG}x${BIG} in seconds: velmora $v_s, pngquant $p_s (each reading the PNG; velmora's" \
  "the whole export --dry-run)"
