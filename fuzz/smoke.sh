#!/usr/bin/env bash
# Short, repeatable run of every fuzz target over the seeds (part of scripts/test.sh):
# a fixed seed and run count, starting from an empty corpus each time. Fails on any finding.
# The run counts keep each target to some seconds: the colour step and the drawing cost
# more per input than the reader alone, and the picture decoders may decode pictures of
# millions of pixels.
set -euo pipefail
cd "$(dirname "$0")/.."

fixtures=${FIXTURES:-tests/fixtures}
cmake --preset fuzz >/dev/null
targets=(fuzz_read_bitmap_only fuzz_read_bitmap_file fuzz_preview_decoder fuzz_picture_decoder fuzz_qfs fuzz_fsh_directory fuzz_kit_journal)
cmake --build --preset fuzz --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

bmp_seeds=(fuzz/seeds)
for d in "$fixtures/bmpsuite/g" "$fixtures/bmpsuite/b"; do [[ -d $d ]] && bmp_seeds+=("$d"); done
kit_seeds=(fuzz/seeds-kit)
[[ -d $fixtures/kit ]] && kit_seeds+=("$fixtures/kit")
declare -A runs=([fuzz_read_bitmap_only]=20000 [fuzz_read_bitmap_file]=2000 [fuzz_preview_decoder]=3000 [fuzz_picture_decoder]=400
                 [fuzz_qfs]=100000 [fuzz_fsh_directory]=10000 [fuzz_kit_journal]=4000)
for t in "${targets[@]}"; do
  case $t in
    fuzz_qfs) seeds=(fuzz/seeds/qfs) ;;
    fuzz_fsh_directory) seeds=("${kit_seeds[@]}") ;;
    fuzz_kit_journal) seeds=(fuzz/seeds-journal) ;;
    fuzz_picture_decoder) seeds=("${bmp_seeds[@]}" "$fixtures/made/bmp" "$fixtures/made/png") ;;
    *) seeds=("${bmp_seeds[@]}") ;;
  esac
  work=build/fuzz/smoke/$t
  rm -rf "$work" && mkdir -p "$work/corpus"
  echo "== fuzz smoke: $t, ${runs[$t]} runs =="
  if ! "build/fuzz/fuzz/$t" "$work/corpus" "${seeds[@]}" -runs="${runs[$t]}" -seed=1 \
      -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/" \
      >"$work/log" 2>&1; then
    tail -n 60 "$work/log"
    echo "fuzz smoke: $t found a fault; the input is in $work/" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$work/log"
done
