#!/usr/bin/env bash
# Long fuzzing run of one target (default: every target, one after the other).
#   bash fuzz/run.sh [target] [libFuzzer options...]
# The growing corpus goes to fuzz/corpus/<target>/, crashing inputs to fuzz/artifacts/<target>/.
# RUNS sets the run count (default 10000000 for the file readers, the QFS unpacker and the kit
# readers, 1000000 for the preview decoder); FIXTURES points at the fixtures (default tests/fixtures).
set -euo pipefail
cd "$(dirname "$0")/.."

fixtures=${FIXTURES:-tests/fixtures}
cmake --preset fuzz >/dev/null
all=(fuzz_read_bitmap_only fuzz_read_bitmap_file fuzz_preview_decoder fuzz_qfs fuzz_fsh_directory fuzz_kit_journal)
cmake --build --preset fuzz --target "${all[@]}"

targets=("$@")
extra=()
if ((${#targets[@]})) && [[ ${targets[0]} != -* ]]; then
  extra=("${targets[@]:1}")
  targets=("${targets[0]}")
else
  extra=("${targets[@]}")
  targets=("${all[@]}")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

for t in "${targets[@]}"; do
  case $t in
    fuzz_read_bitmap_* | fuzz_qfs | fuzz_fsh_directory | fuzz_kit_journal) runs=${RUNS:-10000000} ;;
    *) runs=${RUNS:-1000000} ;;
  esac
  mkdir -p "fuzz/corpus/$t" "fuzz/artifacts/$t"
  seeds=(fuzz/seeds)
  for d in "$fixtures/bmpsuite/g" "$fixtures/bmpsuite/b"; do [[ -d $d ]] && seeds+=("$d"); done
  case $t in
    fuzz_qfs) seeds=(fuzz/seeds/qfs) ;;
    fuzz_fsh_directory) seeds=(fuzz/seeds-kit); [[ -d $fixtures/kit ]] && seeds+=("$fixtures/kit") ;;
    fuzz_kit_journal) seeds=(fuzz/seeds-journal) ;;
  esac
  echo "== $t: $runs runs =="
  "build/fuzz/fuzz/$t" "fuzz/corpus/$t" "${seeds[@]}" \
    -runs="$runs" -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=1 \
    -artifact_prefix="fuzz/artifacts/$t/" -print_final_stats=1 "${extra[@]}"
done
