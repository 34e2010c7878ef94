#!/usr/bin/env bash
# Installs the traffic meter on this machine and starts the capture service: Debian
# packages, a release build below /opt/Hoxa/Zembrolite, the data folder with its default
# files, and the service (through systemd where it runs the machine, otherwise through
# our own service runner). Run as root from the source folder; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
. packaging/deps.sh
# shellcheck disable=SC2086
corvane_install_packages $CORVANE_BUILD_PACKAGES $CORVANE_RUNTIME_PACKAGES

prefix=${CORVANE_PREFIX:-/opt/Hoxa/Zembrolite}
data=${CORVANE_ROOT:-}/var/lib/Hoxa/Zembrolite
# The build also makes the files that carry the version (packaging/sysinfo.xml there).
build=${CORVANE_BUILD_DIR:-build/release}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
cmake --install "$build" >/dev/null

# The capture service runs as a system user of its own, with no login and no home.
if ! id -u corvane >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --comment "Corvane traffic collector" corvane
fi
# The data folder and its Log subfolder are the service's, so that it can replace
# summarydata.xml atomically. The files other users write there stay theirs
# (post-install.sh); only what the service itself wrote, perhaps as root before it had a
# user of its own, becomes its user's. Inside the data folder nothing is followed
# through a link, no file with a second name is changed, and a name the service user
# swaps meanwhile is left as it is (packaging/data-files.sh): its owner may put a link or
# a hard link at any name at any moment.
. packaging/data-files.sh
install -d "$(dirname "$data")"
data_folder_files "$data" corvane:corvane 0755 summarydata.xml || true
data_folder_files "$data/Log" corvane:corvane 0755 "" || true

# Files a user or administrator may have edited are placed only when missing.
for file in packaging/defaults/*; do
  [ -e "$file" ] || continue
  data_file_new "$file" "$data/$(basename "$file")" 0644
done
[ -e "$prefix/config.ini" ] || install -m 0644 packaging/config.ini "$prefix/config.ini"
[ -e "$prefix/exclusion.dat" ] || install -m 0644 packaging/exclusion.dat "$prefix/exclusion.dat"
[ -e packaging/post-install.sh ] && . packaging/post-install.sh

collector="$prefix/CorvaneCollector"
if [ -x "$collector" ]; then
  if [ -d /run/systemd/system ]; then
    install -m 0644 packaging/corvan-service.service /etc/systemd/system/corvan-service.service
    systemctl daemon-reload
    systemctl enable corvan-service.service >/dev/null 2>&1
    systemctl restart corvan-service.service
    systemctl --no-pager status corvan-service.service | head -n 3
  else
    runner="$prefix/corvane-service-runner"
    "$runner" stop corvan-service >/dev/null 2>&1 || true
    # What the unit gives the service under systemd.
    "$runner" start --user corvane --ambient-capabilities CAP_NET_RAW --runtime-directory corvane \
      --limit-nice -10 corvan-service -- "$collector"
    "$runner" status corvan-service
  fi
else
  echo "installed to $prefix (no capture service in this build)"
fi
