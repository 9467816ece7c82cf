#!/usr/bin/env bash
# Makes sure that the Debian packages a rule needs are installed. Run as root on a machine with
# apt-get, it installs the missing ones; otherwise it prints the one apt-get line that would and
# exits 1. Prints nothing when nothing is missing.
#   need.sh WHO PACKAGE...
# WHO names the caller in the messages ("make test"). A PACKAGE is a Debian package's name, present
# where dpkg-query says it is installed (on a machine without dpkg nothing can tell, and it counts
# as present: the build's own checks then speak), or PACKAGE=COMMAND, present where COMMAND is on
# the path or, given as a path, is executable, wherever it came from. A PACKAGE:ARCH is the
# package of another architecture (libgtest-dev:arm64), which dpkg is told of first
# (dpkg --add-architecture) where it does not know it yet.
set -uo pipefail
who=$1
shift

say() { printf '%s: %s\n' "$who" "$*" >&2; }

missing=()
for wanted; do
  package=${wanted%%=*}
  if [[ $wanted == *=* ]]; then
    command -v "${wanted#*=}" > /dev/null && continue
  elif ! command -v dpkg-query > /dev/null ||
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q 'install ok installed'; then
    continue
  fi
  [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
done
((${#missing[@]})) || exit 0

# The foreign architectures among the missing packages that dpkg does not know yet.
architectures=()
for package in "${missing[@]}"; do
  [[ $package == *:* ]] || continue
  architecture=${package#*:}
  dpkg --print-foreign-architectures 2> /dev/null | grep -qx "$architecture" && continue
  [[ $architecture == "$(dpkg --print-architecture 2> /dev/null)" ]] && continue
  [[ " ${architectures[*]} " == *" $architecture "* ]] || architectures+=("$architecture")
done

if [[ $(id -u) != 0 ]] || ! command -v apt-get > /dev/null; then
  say "missing ${missing[*]}; install with:"
  for architecture in "${architectures[@]}"; do
    printf '  sudo dpkg --add-architecture %s\n' "$architecture" >&2
  done
  printf '  sudo apt-get install %s\n' "${missing[*]}" >&2
  exit 1
fi

say "installing ${missing[*]} with apt-get"
log=$(mktemp)
# A package with a service (openssh-server, for the tests' own sshd on a port of their choosing)
# would start it as it installs, listening on every address of the machine: Debian's policy layer
# forbids that for the time of the install (status 101, "action forbidden"), unless the machine
# already has a policy of its own, which is left as it is.
policy=/usr/sbin/policy-rc.d
own_policy=
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\n# Made by p3gray tools/need.sh for an install; removed after it.\nexit 101\n' \
    > "$policy" && chmod 755 "$policy" && own_policy=$policy
fi
trap 'rm -f "$log" ${own_policy:+"$own_policy"}' EXIT
export DEBIAN_FRONTEND=noninteractive
# apt-get's errors and warnings, those of the update too (a mirror out of reach is only a warning
# there), or else the last lines it wrote.
failed() {
  grep -E '^(E|W|Err):' "$log" >&2 || tail -n 20 "$log" >&2
  say "$1 (apt-get's messages above)"
  exit 1
}
for architecture in "${architectures[@]}"; do
  say "adding the architecture $architecture to dpkg"
  dpkg --add-architecture "$architecture" ||
    { say "dpkg --add-architecture $architecture failed"; exit 1; }
done
apt-get update -qq > "$log" 2>&1 ||
  failed "apt-get update failed, so ${missing[*]} could not be installed"
apt-get install -y -qq --no-install-recommends "${missing[@]}" >> "$log" 2>&1 ||
  failed "apt-get install ${missing[*]} failed"
say "installed ${missing[*]}"
