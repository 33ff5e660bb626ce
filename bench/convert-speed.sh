#!/usr/bin/env bash
# The time and peak memory of --convert against the tools it stands beside, ImageMagick's
# -colors 63 and pngquant 63, on the same PNG; a benchmark, not part of the tests.
#
# Three kinds of true-colour picture, made here deterministically at 1024 x 1024 and
# 4096 x 4096: a photograph-like plasma (nearly every pixel a colour of its own), flat art
# (a crest with lettering, smoothed at its edges) and a clean gradient. Each is exported as
# the front with its own colours,
#   velmora-kit export --convert --front PICTURE --palette front --dry-run [--scale nearest] [--dither]
# (the whole export: reading the PNG, the levels, the kit's checks, no write), and the tools
# convert the same PNG into a PNG of 63 colours, undithered (+dither -colors 63, pngquant
# --nofs) and dithered (-colors 63, pngquant 63). Each on one core (taskset -c 0) and on
# all; the median of RUNS (3) runs, its peak resident memory by GNU time.
#
#   bash bench/convert-speed.sh
#   SIDES=1024 KINDS=photo RUNS=5 bash bench/convert-speed.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh

COLOURS=63
RUNS=${RUNS:-3}
SIDES=${SIDES:-1024 4096}
KINDS=${KINDS:-photo flat gradient}

need=()
[ -x "$MAGICK" ] || need+=(imagemagick)
[ -x "$PNGQUANT" ] || need+=(pngquant)
[ -x /usr/bin/time ] || need+=(time)
[ -f "$FONT" ] || need+=(fonts-liberation)
bench_install "${need[@]}"
bench_velmora
bench_workdir

picture() {  # KIND SIDE OUT
  local s=$2 half=$(($2 / 2))
  case $1 in
  photo) "$MAGICK" -size "${s}x${s}" -seed 1 plasma:fractal -alpha off -depth 8 "PNG24:$3" ;;
  gradient) "$MAGICK" -size "${s}x${s}" gradient:'#2a6fdb-#bfe3ff' -alpha off -depth 8 "PNG24:$3" ;;
  flat)
    # Drawn at its own size, so that the edges are as smooth as a drawing's, not resized.
    "$MAGICK" -size "${s}x${s}" xc:'#0a1f44' -fill '#f5d000' -stroke '#ffffff' -strokewidth $((s / 70)) \
      -draw "polygon $half,$((s * 12 / 100)) $((s * 84 / 100)),$((s / 4)) $((s * 78 / 100)),$((s * 68 / 100)) $half,$((s * 88 / 100)) $((s * 22 / 100)),$((s * 68 / 100)) $((s * 16 / 100)),$((s / 4))" \
      -stroke none -fill '#c8102e' -draw "circle $half,$((s * 46 / 100)) $half,$((s * 29 / 100))" \
      -font "$FONT" -fill white -pointsize $((s * 18 / 100)) -gravity center -annotate +0-$((s / 25)) 'FC' \
      -pointsize $((s * 6 / 100)) -annotate +0+$((s * 29 / 100)) 'EST 1901' -alpha off -depth 8 "PNG24:$3"
    ;;
  esac
}

measure() {  # COMMAND...: "seconds kilobytes" of the median run
  local runs=()
  for _ in $(seq "$RUNS"); do
    runs+=("$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)")
  done
  printf '%s\n' "${runs[@]}" | sort -g | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'
}

cp "$KIT" "$work/kit.fsh" && chmod u+w "$work/kit.fsh"
export OMP_NUM_THREADS  # ImageMagick's threads follow the cores it is given
printf '%-26s %-12s %16s %16s %16s %16s\n' "seconds (peak MB)" "" "velmora" "--scale nearest" "-colors 63" "pngquant 63"
for side in $SIDES; do
  for kind in $KINDS; do
    png="$work/$kind-$side.png"
    picture "$kind" "$side" "$png"
    for dither in plain dither; do
      vd=() md=(+dither) pd=(--nofs)
      [ $dither = dither ] && vd=(--dither) md=() pd=()
      for cores in one all; do
        pin=()
        [ $cores = one ] && pin=(taskset -c 0)
        v=$(measure "${pin[@]}" "$VELMORA" export --convert --front "$png" --palette front --dry-run "${vd[@]}" "$work/kit.fsh")
        n=$(measure "${pin[@]}" "$VELMORA" export --convert --scale nearest --front "$png" --palette front --dry-run \
          "${vd[@]}" "$work/kit.fsh")
        m=$(measure "${pin[@]}" "$MAGICK" "$png" "${md[@]}" -colors "$COLOURS" "PNG24:$work/magick.png")
        p=$(measure "${pin[@]}" "$PNGQUANT" "$COLOURS" "${pd[@]}" --force --output "$work/pngquant.png" "$png")
        echo "$v $n $m $p" | awk -v label="${side}x${side} $kind $dither" -v cores="$cores core$([ $cores = one ] || echo s)" '{
          printf "%-26s %-12s %7.3f (%5.0f) %7.3f (%5.0f) %7.3f (%5.0f) %7.3f (%5.0f)\n",
            label, cores, $1, $2 / 1024, $3, $4 / 1024, $5, $6 / 1024, $7, $8 / 1024 }'
      done
    done
  done
done
