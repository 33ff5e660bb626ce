#!/usr/bin/env bash
# One velmora-kit export over many kits against the same kits shared out by xargs -P over as
# many processes as the machine has cores. A benchmark, not part of the tests.
#
# KITS (1000) copies of the sample kit take the front of one large picture, in each case:
#   a 4096 x 4096 8-bit BMP matched to the kits' colours (the default, --palette kit),
#   the same BMP with its own colours (--palette front),
#   a 1024 x 1024 true-colour PNG, --convert (scaled smoothly, matched to the kits' colours;
#   smaller, so that the kits shared out, which each convert it again, end in seconds).
# Each is timed as one call over all the kits and as
#   xargs -P $(nproc) -n <KITS / nproc> velmora-kit export ...
# over fresh copies, alternating, medians of RUNS (3) runs; the two leave every kit the same,
# which the script checks.
#
#   bash bench/batch-export.sh
#   KITS=200 RUNS=5 bash bench/batch-export.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh

KITS=${KITS:-1000}
RUNS=${RUNS:-3}
SIDE=4096
PNG_SIDE=1024
CORES=$(nproc)
PER=$(((KITS + CORES - 1) / CORES))

need=()
[ -x "$MAGICK" ] || need+=(imagemagick)
bench_install "${need[@]}"
bench_velmora
bench_workdir

# A seeded plasma: as a 256-colour 8-bit BMP, and smaller in true colour as a PNG.
"$MAGICK" -size "${SIDE}x${SIDE}" -seed 1 plasma:fractal +dither -colors 256 -type Palette -compress None \
  "BMP3:$work/art.bmp"
"$MAGICK" -size "${PNG_SIDE}x${PNG_SIDE}" -seed 1 plasma:fractal -depth 8 "PNG24:$work/art.png"

# Fresh copies of the kit in folder $1.
fresh() {
  rm -rf "$1"
  mkdir -p "$1"
  for ((k = 0; k < KITS; k++)); do cp "$KIT" "$1/kit-$k.fsh"; done
  chmod u+w "$1"/*.fsh
}

# Seconds that the command takes, by bash's own clock.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    echo "failed: $*" >&2
    exit 1
  }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

one_call() { "$VELMORA" export -q "$@" "$work/one"/*.fsh; }
shared_out() {
  printf '%s\0' "$work/xargs"/*.fsh | xargs -0 -P "$CORES" -n "$PER" "$VELMORA" export -q "$@"
}

run_case() {  # LABEL, then export's options
  local label=$1
  shift
  : >"$work/t-one" && : >"$work/t-xargs"
  for ((run = 1; run <= RUNS; run++)); do
    fresh "$work/one"
    fresh "$work/xargs"
    sync
    seconds one_call "$@" >>"$work/t-one"
    seconds shared_out "$@" >>"$work/t-xargs"
  done
  for ((k = 0; k < KITS; k++)); do
    cmp -s "$work/one/kit-$k.fsh" "$work/xargs/kit-$k.fsh" || {
      echo "kit-$k.fsh differs between one call and xargs ($label)" >&2
      exit 1
    }
  done
  local one xargs
  one=$(median <"$work/t-one")
  xargs=$(median <"$work/t-xargs")
  awk -v l="$label" -v k="$KITS" -v o="$one" -v x="$xargs" -v c="$CORES" -v n="$PER" 'BEGIN {
    printf "batch of %d kits, %s: one call %.2f s, xargs -P %d -n %d %.2f s (%.1f times as fast)\n", k, l, o, c, n, x, x / o }'
}

run_case "${SIDE}x${SIDE} 8-bit BMP, kit colours" --front "$work/art.bmp"
run_case "${SIDE}x${SIDE} 8-bit BMP, own colours" --front "$work/art.bmp" --palette front
run_case "${PNG_SIDE}x${PNG_SIDE} PNG, --convert" --front "$work/art.png" --convert
