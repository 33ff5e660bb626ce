#!/usr/bin/env bash
# Kits from art larger than the kit, against the workflow of a careful kit maker: the art
# resized to 100 x 100 by ImageMagick's -resize (its default filter, Lanczos, for shrinking),
# then pngquant 63. A benchmark, not part of the tests.
#
# Each picture, 1024 x 1024 true colour, is exported as the front with its own colours
#   velmora-kit export --convert --front ART --palette front [--scale nearest] [--dither]
# and the front's 100 x 100 level taken out again. All are measured against the art resized
# to 100 x 100 by ImageMagick: PSNR (counted up to 40 dB, where any good filter of the
# Lanczos kind meets ImageMagick's), SSIM and mean CIEDE2000 (bench/colour-metrics.py, on
# Debian's python3-skimage). Plain: velmora's smooth and nearest scaling against
# "resize, then pngquant 63 --nofs"; dithered: velmora --dither against "resize, then
# pngquant 63" (its own dithering). The pictures are made here, deterministically: stripes,
# pinstripes, hoops, small sponsor text, a crest, a sky, photo-like plasma and an enlarged
# photograph; they were drawn before any measurement. A montage of four dithered fronts
# beside pngquant's is written to $SHOTS (build/colour-shots by default).
#
# Last the conversion's time and peak memory at 1024 x 1024 and 4096 x 4096, velmora-kit
# (the whole export, --dry-run) against ImageMagick's -colors 63 and pngquant 63 on the same
# PNG, each on one core (taskset -c 0) and on all, medians of RUNS (3) runs.
#
#   bash bench/colour-large.sh
#   KEEP=/tmp/large bash bench/colour-large.sh     # keeps the pictures and results there
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh

COLOURS=63
SIZE=1024
RUNS=${RUNS:-3}
SHOTS=${SHOTS:-$PWD/build/colour-shots}

need=()
[ -x "$MAGICK" ] && [ -x "$MONTAGE" ] || need+=(imagemagick)
[ -x "$PNGQUANT" ] || need+=(pngquant)
"$PYTHON" -c 'import skimage' 2>/dev/null || need+=(python3-skimage)
[ -x /usr/bin/time ] || need+=(time)
[ -f "$FONT" ] || need+=(fonts-liberation)
bench_install "${need[@]}"
bench_velmora

bench_workdir
art="$work/art"
mkdir -p "$art" "$SHOTS"

# ---- the pictures ------------------------------------------------------------------------
S=${SIZE}x${SIZE}
make() {  # NAME, then ImageMagick's arguments up to the output
  local name=$1
  shift
  "$MAGICK" "$@" -alpha off -depth 8 "PNG24:$art/$name.png"
}
make stripes -size "$S" xc: -fx 'floor((i+j/4)/40)%2' +level-colors '#0b3d91,#f2c400'
make pinstripes -size "$S" xc:'#14213d' -fill white -draw "$(for x in $(seq 20 64 1023); do
  printf 'rectangle %d,0 %d,1023 ' "$x" $((x + 2)); done)"
make hoops -size "$S" xc: -fx 'floor(j/96)%2 ? 0.9+0.1*i/w : 0.2*(1-i/w)' \
  +level-colors '#b00020,#fafafa'
make sponsor -size "$S" xc:'#f4f4f4' -font "$FONT" -fill '#c8102e' -pointsize 150 \
  -annotate +70+330 'VELMORA' -fill '#002855' -pointsize 64 -annotate +80+470 'Official Partner 2024' \
  -pointsize 40 -annotate +80+560 'www.velmora-sports.example' -fill '#222222' -pointsize 28 \
  -annotate +80+640 'Proud supporters of grassroots football since 1901'
make crest -size "$S" radial-gradient:'#1e5bb8-#0a1f44' -fill '#f5d000' -stroke '#ffffff' -strokewidth 14 \
  -draw 'polygon 512,120 860,250 800,700 512,900 224,700 164,250' -stroke none -fill '#c8102e' \
  -draw 'circle 512,470 512,300' -font "$FONT" -fill white -pointsize 180 -gravity center \
  -annotate +0-40 'FC' -pointsize 60 -annotate +0+300 'EST 1901'
make sky -size "$S" gradient:'#2a6fdb-#bfe3ff'
make plasma -size "$S" -seed 4 plasma:fractal -blur 0x2
make photo rose: -resize "$S!" \( +clone -blur 0x6 \) -compose overlay -composite

# ---- each one, scaled both ways, against resize-then-pngquant ---------------------------

manifest="$work/manifest"
: >"$manifest"
for picture in "$art"/*.png; do
  name=$(basename "$picture" .png)
  out="$work/out/$name"
  mkdir -p "$out"
  "$MAGICK" "$picture" -resize '100x100!' -depth 8 "PNG24:$out/reference.png"
  ppm "$out/reference.png" "$out/reference.ppm"
  front "$picture" "$out/smooth.ppm"
  front "$picture" "$out/nearest.ppm" --scale nearest
  front "$picture" "$out/smooth-dither.ppm" --dither
  "$PNGQUANT" "$COLOURS" --nofs --force --output "$out/pngquant.png" "$out/reference.png"
  "$PNGQUANT" "$COLOURS" --force --output "$out/pngquant-dither.png" "$out/reference.png"
  ppm "$out/pngquant.png" "$out/pngquant.ppm"
  ppm "$out/pngquant-dither.png" "$out/pngquant-dither.ppm"
  for kind in smooth nearest pngquant smooth-dither pngquant-dither; do
    echo "$name/$kind $out/reference.ppm $out/$kind.ppm" >>"$manifest"
  done
done
results="$work/results"
"$PYTHON" "$METRICS" "$manifest" >"$results"

printf '%-11s %23s %23s %23s\n' "" "smooth" "nearest" "resize + pngquant"
printf '%-11s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n' picture PSNR SSIM dE PSNR SSIM dE PSNR SSIM dE
for picture in "$art"/*.png; do
  name=$(basename "$picture" .png)
  printf '%-11s' "$name"
  for kind in smooth nearest pngquant; do
    printf ' %7.2f %7.4f %7.3f' "$(value "$name" $kind 2)" "$(value "$name" $kind 3)" "$(value "$name" $kind 4)"
  done
  echo
done
for kind in smooth nearest pngquant smooth-dither pngquant-dither; do
  printf 'large art, %-15s median PSNR %.2f dB, median SSIM %.4f, mean CIEDE2000 %.3f\n' "$kind:" \
    "$(column $kind 2 | median)" "$(column $kind 3 | median)" "$(column $kind 4 | mean)"
done
worst "$art" smooth pngquant |
  awk '{ printf "worst smooth against resize + pngquant: %s, %.2f dB against %.2f dB (%+.2f dB)\n", $1, $2, $3, $4 }'
worst "$art" smooth-dither pngquant-dither |
  awk '{ printf "worst dithered against pngquant dithered: %s, %.2f dB against %.2f dB (%+.2f dB)\n", $1, $2, $3, $4 }'

# Four dithered fronts, each between the art (resized) and pngquant's, four times enlarged.
tiles=()
for name in sky photo crest plasma; do
  out="$work/out/$name"
  tiles+=("$out/reference.ppm" "$out/smooth-dither.ppm" "$out/pngquant-dither.ppm")
done
"$MONTAGE" "${tiles[@]}" -filter point -resize 400x400 -tile 3x4 -geometry +6+6 -background '#808080' \
  "$SHOTS/dither-montage.png"
echo "montage (the art, velmora --dither, pngquant's dithering; sky, photo, crest, plasma): $SHOTS/dither-montage.png"

[ "${SPEED:-1}" = 0 ] && exit 0  # SPEED=0: the colours alone

# ---- time and peak memory -----------------------------------------------------------------
measure() {  # COMMAND...: "seconds kilobytes" of the median run by time
  local runs=()
  for _ in $(seq "$RUNS"); do
    runs+=("$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)")
  done
  printf '%s\n' "${runs[@]}" | sort -g | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'
}
for big in 1024 4096; do
  picture="$work/speed-$big.png"
  "$MAGICK" -size "${big}x${big}" -seed 1 plasma:fractal -alpha off -depth 8 "PNG24:$picture"
  cp "$KIT" "$work/speed.fsh" && chmod u+w "$work/speed.fsh"
  for cores in one all; do
    pin=()
    [ $cores = one ] && pin=(taskset -c 0)
    v=$(measure "${pin[@]}" "$VELMORA" export --convert --front "$picture" --palette front --dry-run "$work/speed.fsh")
    n=$(measure "${pin[@]}" "$VELMORA" export --convert --scale nearest --front "$picture" --palette front \
      --dry-run "$work/speed.fsh")
    m=$(measure "${pin[@]}" "$MAGICK" "$picture" +dither -colors "$COLOURS" "PNG24:$work/speed-magick.png")
    p=$(measure "${pin[@]}" "$PNGQUANT" "$COLOURS" --nofs --force --output "$work/speed-pngquant.png" "$picture")
    echo "$v $n $m $p" | awk -v big="$big" -v cores="$cores" '{
      printf "conversion at %dx%d on %s core%s, seconds (peak MB): velmora %.3f (%.0f), velmora --scale nearest %.3f (%.0f), ImageMagick -colors 63 %.3f (%.0f), pngquant %.3f (%.0f)\n",
        big, big, cores, cores == "one" ? "" : "s", $1, $2 / 1024, $3, $4 / 1024, $5, $6 / 1024, $7, $8 / 1024 }'
  done
done
