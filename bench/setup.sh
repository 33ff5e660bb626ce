# What the benchmark scripts share, sourced from the project's folder: the Debian packages
# they measure against, velmora-kit built, and a folder for their pictures.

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
