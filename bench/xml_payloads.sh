#!/bin/bash
# What the costliest XML files (tests/costly_xml.py) cost CorvaneReckoner and
# CorvaneViewer when a desktop user puts one in the data folder as lineselect.xml or
# lineprice.xml: elapsed time and peak memory (/usr/bin/time -v) of the reckoner's check
# (no argument), of its "-fd" (until its window or box shows), and of the viewer (until
# its window shows; its own CorvaneReckoner is a stand-in that ends with 0, so the
# viewer reads the files itself). Each run has a data folder of its own below a
# temporary root (CORVANE_ROOT) and an X server of its own (Xvfb); a box is answered
# with Return, a window is ended with SIGTERM once it shows. Needs xvfb, xdotool,
# python3.
#
#   bash bench/xml_payloads.sh <build-dir> [payload bytes, 67108864]
set -euo pipefail

build=${1:?build directory with viewer/CorvaneViewer and reckoner/CorvaneReckoner}
size=${2:-67108864}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
viewer=$build/viewer/CorvaneViewer
reckoner=$build/reckoner/CorvaneReckoner
[ -x "$viewer" ] && [ -x "$reckoner" ] || { echo "build CorvaneViewer and CorvaneReckoner first" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$source_dir/tests/costly_xml.py" "$work/payloads" "$size"

display=:$((200 + $$ % 500))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# A machine of its own for one run: the default price files with the payload in place
# of one of them, and an installation folder with the viewer and a stand-in reckoner.
sandbox() {  # sandbox <payload> <file name>
  local root=$work/root
  rm -rf "$root"
  local data=$root/var/lib/Hoxa/Zembrolite install=$root/opt/Hoxa/Zembrolite
  mkdir -p "$data" "$install" "$root/home" "$root/run/user"
  chmod 700 "$root/run/user"
  cp "$source_dir/packaging/defaults/lineselect.xml" "$source_dir/packaging/defaults/lineprice.xml" "$data/"
  : >"$data/lineselect.xml.lock"
  chmod 666 "$data/lineselect.xml.lock"
  cp "$work/payloads/$1" "$data/$2"
  cp "$viewer" "$install/CorvaneViewer"
  printf '#!/bin/sh\nexit 0\n' >"$install/CorvaneReckoner"
  chmod 755 "$install/CorvaneReckoner"
  export CORVANE_ROOT=$root HOME=$root/home XDG_RUNTIME_DIR=$root/run/user
  export XDG_DATA_HOME=$root/home/.local/share XDG_STATE_HOME=$root/home/.local/state
  export XDG_CONFIG_HOME=$root/home/.config XDG_CACHE_HOME=$root/home/.cache
}

# Runs the program under /usr/bin/time -v; once a window of it shows, a box gets Return
# and a window SIGTERM. Prints the figures.
measure() {  # measure <label> <close: key|term> <program> [arguments...]
  local label=$1 close=$2
  shift 2
  local started shown=-
  started=$(date +%s.%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1 &
  local timer=$!
  local pid=
  while kill -0 "$timer" 2>/dev/null; do
    [ -n "$pid" ] || pid=$(pgrep -P "$timer" | head -n 1 || true)
    if [ -n "$pid" ] && window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) && [ -n "$window" ]; then
      shown=$(echo "$(date +%s.%N) - $started" | bc)
      if [ "$close" = key ]; then xdotool key --window "$window" Return 2>/dev/null || true; sleep 0.5; fi
      kill -TERM "$pid" 2>/dev/null || true
      break
    fi
    sleep 0.05
  done
  wait "$timer" || true
  local elapsed rss status
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  status=$(sed -n 's/.*Exit status: //p; s/.*terminated by signal \(.*\)/signal \1/p' "$work/time.txt" | head -n 1)
  printf '%-40s elapsed %-9s window at %-8s max RSS %6d MB  %s\n' "$label" "$elapsed" "${shown}" \
    "$((rss / 1024))" "exit ${status:-?}"
}

for payload in attributes.xml siblings.xml unknowns.xml; do
  for file in lineselect.xml lineprice.xml; do
    sandbox "$payload" "$file"
    measure "${payload%.xml} as $file: reckoner" key "$reckoner"
    sandbox "$payload" "$file"
    measure "${payload%.xml} as $file: reckoner -fd" key "$reckoner" -fd
    sandbox "$payload" "$file"
    measure "${payload%.xml} as $file: viewer" term "$CORVANE_ROOT/opt/Hoxa/Zembrolite/CorvaneViewer"
  done
done
