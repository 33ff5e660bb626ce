# What the benchmark scripts share, sourced from the project's folder: the Debian packages
# they measure against, velmora-kit built, and a folder for their pictures.

# The sample kit, velmora-kit as built, and the tools measured against: Debian's own,
# whatever else PATH holds.
KIT=$PWD/tests/fixtures/kit/sample-kit.fsh
VELMORA=$PWD/build/default/velmora-kit/velmora-kit
MAGICK=/usr/bin/convert
MONTAGE=/usr/bin/montage
PNGQUANT=/usr/bin/pngquant
METRICS=$PWD/bench/colour-metrics.py
PYTHON=/usr/bin/python3   # the one python3-skimage is for
FONT=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf

# Installs the packages named (as root; otherwise says what to install and stops).
bench_install() {
  (($#)) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing: $*; run this as root (or with sudo): apt-get install $*" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# Builds velmora-kit when $VELMORA is not there yet.
bench_velmora() {
  [ -x "$VELMORA" ] && return 0
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target velmora-kit >/dev/null
}

# Sets work to $KEEP (kept) or to a temporary folder removed at the end.
bench_workdir() {
  if [ -n "${KEEP:-}" ]; then
    work=$KEEP
    mkdir -p "$work"
  else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
  fi
  export MAGICK_TEMPORARY_PATH="$work"
  export QT_QPA_PLATFORM=offscreen
}

# The metrics' results ($results: "NAME/KIND PSNR SSIM CIEDE2000" a line), read back.
value() {  # NAME KIND FIELD (2 PSNR, 3 SSIM, 4 CIEDE2000)
  awk -v key="$1/$2" -v f="$3" '$1 == key { print $f }' "$results"
}
column() {  # KIND FIELD: that field of every picture of the kind
  awk -v kind="$1" -v f="$2" '{ split($1, k, "/"); if (k[2] == kind) print $f }' "$results"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mean() { awk '{ s += $1 } END { print s / NR }'; }
worst() {  # FOLDER A B: the picture of FOLDER where A falls furthest below B in PSNR
  for picture in "$1"/*.png; do
    name=$(basename "$picture" .png)
    echo "$name $(value "$name" "$2" 2) $(value "$name" "$3" 2)"
  done | awk '{ print $1, $2, $3, $2 - $3 }' | sort -k4 -g | head -1
}
ppm() { "$MAGICK" "$1" -alpha off -depth 8 "ppm:$2"; }
front() {  # PICTURE OUT OPTIONS...: velmora's 100 x 100 front, converted, as OUT (PPM)
  local picture=$1 out=$2
  shift 2
  cp "$KIT" "$out.fsh" && chmod u+w "$out.fsh"
  "$VELMORA" export -q --convert --front "$picture" --palette front "$@" "$out.fsh" >/dev/null
  rm -rf "$out.x" && mkdir "$out.x"
  "$VELMORA" extract --image front --level 0 --format png -o "$out.x" "$out.fsh" >/dev/null
  ppm "$out.x"/*.png "$out"
}
