#!/usr/bin/env bash
# The shell recipes of the README and the guide, run as a user copies them: every ```sh block that
# runs a program of the suite is taken from the document when the test runs, so that the test and
# the text cannot drift apart, and run by bash in a temporary folder, with the build's bin/ first
# on PATH, a time limit and a file-size limit. The pictures it reads (photo.png, photo.jpg, g.png,
# image.ppm, ...) are made there first from noisegen and netpbm; whatever else a line needs (a
# variable, a stand-in for `make programs`, an sshd for the remote host) is set up around the
# block, never written into it.
#
# Each command of a block (a line, or the lines that a backslash or an open quote join) has its
# check below, chosen by what the command says, and a command of the suite without a check fails
# the test. Every checked command runs once after the block's setting-up commands alone, and its
# files are decoded with netpbm and compared with what they must hold (the gray image of its
# picture, computed here by awk); where it reads a picture, it runs again with that picture cut
# short and must then fail and leave no output behind. Then the whole block runs and must succeed.
#
#   recipes.sh --list DOCUMENT...        prints "DOCUMENT INDEX" for each block of the suite
#   recipes.sh BIN_DIR DOCUMENT INDEX    checks block INDEX (from 1) of DOCUMENT
#
# Exits 77 after a line "skipped: REASON" where a tool that the block needs is missing. In a cross
# build, EMULATOR in the environment is the emulator that runs the programs.
set -uo pipefail

# Block INDEX of a document: the lines between "```sh" and the next "```".
block() {
  awk -v want="$2" '/^```sh[[:space:]]*$/ { inside = ++n == want; next }
                    /^```/ { inside = 0; next }
                    inside' "$1"
}

suite='(^|[^[:alnum:]_-])(gray(seq|seqalt|fixed|omp|omp4|omp8|omp16|omp32)|noisegen|stripegen)([^[:alnum:]_-]|$)'

if [[ $1 == --list ]]; then
  shift
  for document; do
    count=$(grep -c '^```sh[[:space:]]*$' "$document")
    for ((index = 1; index <= count; ++index)); do
      block "$document" "$index" | grep -Eq "$suite" && printf '%s %d\n' "$document" "$index"
    done
  done
  exit 0
fi

bin=$(cd "$1" && pwd) || exit 1
document=$2
index=$3
name="$(basename "$document") block $index"

fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 1
}
skip() {
  printf 'skipped: %s\n' "$*"
  exit 77
}

text=$(block "$document" "$index")
[[ -n $text ]] || fail "no such block (the document changed: configure the build again)"
grep -Eq "$suite" <<< "$text" ||
  fail "runs no program of the suite any more (the document changed: configure the build again)"

top=$(mktemp -d "${TMPDIR:-/tmp}/recipes.XXXXXX") || exit 1
sshd_pid=
cleanup() {
  [[ -n $sshd_pid ]] && kill "$sshd_pid" 2> /dev/null && wait "$sshd_pid" 2> /dev/null
  rm -rf "$top"
}
trap cleanup EXIT

# In a cross build the programs run under the emulator that EMULATOR names (its words parted by
# blanks), through a script of each one's name that the recipes find on PATH.
if [[ -n ${EMULATOR:-} ]]; then
  mkdir "$top/bin"
  for program in "$bin"/*; do
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$EMULATOR" "$program" > "$top/bin/${program##*/}"
    chmod +x "$top/bin/${program##*/}"
  done
  bin=$top/bin
fi

# The block's commands, one file each in $top/commands: a command ends with a line that closes
# its single quotes and does not end in a backslash, a pipe or a && or ||.
mkdir "$top/commands"
awk -v dir="$top/commands" '
  /^[[:space:]]*$/ && command == "" { next }
  { command = command == "" ? $0 : command "\n" $0
    copy = command
    if (gsub(/\047/, "", copy) % 2 == 0 && $0 !~ /(\\|\||&&)[[:space:]]*$/) {
      file = sprintf("%s/%03d", dir, ++n); print command > file; close(file); command = ""
    }
  }
  END { if (command != "") { file = sprintf("%s/%03d", dir, ++n); print command > file } }' \
  <<< "$text"
commands=("$top"/commands/*)

# --- What the checks read with ---------------------------------------------------------------

# A picture in netpbm's plain form: a PNG through pngtopnm, a JPEG through ImageMagick (which
# the recipe reads it with), a netpbm image as it is.
plain() {
  case $1 in
    *.png) pngtopnm "$1" ;;
    *.jpg) convert "$1" ppm:- ;;
    *) cat "$1" ;;
  esac | pnmtoplainpnm
}

# The header "WIDTH HEIGHT MAXIMUM" of a plain PPM or PGM image on standard input, then one level
# a line: with "mean", each colour pixel's mean truncated (a gray pixel's sample as it is); with
# "levels", each pixel's level, which fails for a colour pixel whose three samples differ.
numbers() {
  awk -v mode="$1" '
    { for (f = 1; f <= NF; ++f) {
        if (++k == 1) {
          per = $f == "P3" ? 3 : $f == "P2" ? 1 : 0
          if (!per) { print "not a plain PPM or PGM image: " $f > "/dev/stderr"; exit 1 }
          continue
        }
        if (k <= 4) { header = header (k > 2 ? " " : "") $f; if (k == 4) print header; continue }
        s[++m] = $f
        if (m < per) continue
        m = 0
        if (per == 1) print s[1]
        else if (mode == "mean") print int((s[1] + s[2] + s[3]) / 3)
        else if (s[1] == s[2] && s[2] == s[3]) print s[1]
        else { print "pixel " (k - 4) / 3 " is not gray" > "/dev/stderr"; exit 1 }
      } }'
}

# gray OUTPUT SOURCE [pgm]: OUTPUT decodes as the gray image of the picture SOURCE (a PGM with
# "pgm"). SOURCE "-" is the image on the check's standard input.
gray() {
  local output=$1 source=$2
  [[ -s $output ]] || fail "$command: $output is missing or empty"
  if [[ ${3:-} == pgm ]]; then
    [[ $(plain "$output" | head -c 2) == P2 ]] || fail "$command: $output is not a gray (PGM) image"
  fi
  if [[ $source == - ]]; then
    cat > "$top/source.ppm"
    source=$top/source.ppm
  fi
  cmp -s <(plain "$output" | numbers levels) <(plain "$source" | numbers mean) ||
    fail "$command: $output is not the gray image of $source"
}

# on_white OUTPUT PICTURE: OUTPUT is the gray image of PICTURE (logo.png, whose left half is
# transparent) put on white: 255 in the left half, the colour's mean in the right.
on_white() {
  [[ -s $1 ]] || fail "$command: $1 is missing or empty"
  cmp -s <(plain "$1" | numbers levels) \
    <(pngtopnm "$2" | pnmtoplainpnm | numbers mean |
      awk 'NR == 1 { split($0, size); print; next }
           { print (NR - 2) % size[1] < size[1] / 2 ? 255 : $0 }') ||
    fail "$command: $1 is not the gray image of $2 on white"
}

# --- The fixtures ------------------------------------------------------------------------------

# A fresh working folder with the pictures that the recipes name, and build/release/bin leading to
# the programs under test, for the recipe that puts that folder on PATH.
fresh() {
  work=$top/work
  rm -rf "${work:?}" "${top:?}/home"
  mkdir -p "$work/build/release" "$top/home"
  ln -s "$bin" "$work/build/release/bin"
  (
    cd "$work" || exit 1
    "$bin/noisegen" --raw --size 48x32 --seed 11 > photo.ppm &&
      pnmtopng photo.ppm > photo.png &&
      pnmtojpeg photo.ppm > photo.jpg &&
      ppmtopgm photo.ppm | pnmtopng > g.png &&
      "$bin/noisegen" --size 40x30 --seed 3 > image.ppm &&
      # An opaque picture whose left half is transparent.
      awk 'BEGIN { print "P2 48 32 255"; for (p = 0; p < 48 * 32; ++p) print p % 48 < 24 ? 0 : 255 }' \
        > mask.pgm &&
      pnmtopng -alpha=mask.pgm photo.ppm > logo.png && rm mask.pgm
  ) || fail "the fixtures could not be made"
}

# shorten FILE: FILE cut to 60 % of its bytes, as a download stopped early leaves it.
shorten() {
  local size
  size=$(stat -c %s "$work/$1")
  head -c $((size * 6 / 10)) "$work/$1" > "$top/cut" && mv "$top/cut" "$work/$1"
}

# run COMMAND_FILE...: those commands as one bash script in the working folder (each command that
# fails stops it), under a time limit and a file-size limit; its status in $status and its
# standard error in $top/stderr. A stand-in for `make`: the programs are built before the tests.
run() {
  {
    # shellcheck disable=SC2016 # for the script
    echo 'make() { [[ $* == programs ]] || { echo "make $*: not run by the test" >&2; return 1; }; }'
    cat "$@"
  } > "$top/script.sh"
  (
    cd "$work" && ulimit -f 131072 &&
      PATH=$bin:$PATH HOME=$top/home exec timeout -k 5 120 bash -e "$top/script.sh"
  ) > "$top/stdout" 2> "$top/stderr" < /dev/null
  status=$?
}

# --- The checks, chosen by what a command says -------------------------------------------------

# The commands that set up (put the programs on PATH, make a folder) and convert nothing.
setting_up=()
for file in "${commands[@]}"; do
  grep -Eq "$suite" "$file" || setting_up+=("$file")
done

# succeeds: the command ran after the block's setting-up commands and succeeded.
succeeds() {
  fresh
  run "${setting_up[@]}" "$file"
  ((status == 0)) || fail "$command: status $status: $(cat "$top/stderr")"
}

# refuses_cut PICTURE OUTPUT...: with PICTURE cut short, the command fails and leaves no OUTPUT.
refuses_cut() {
  local picture=$1 output
  shift
  fresh
  shorten "$picture"
  run "${setting_up[@]}" "$file"
  ((status != 0)) || fail "$command: status 0 for a cut $picture"
  for output; do
    [[ ! -e $work/$output ]] || fail "$command: a cut $picture left $output behind"
  done
}

# A batch of pictures, with blanks in some names, then the same with a cut copy of each beside it:
# the good ones are converted in both runs, each cut one is named on standard error (after a tab,
# as parallel --tag puts it, with "tag") and leaves nothing in gray/, and the batch fails with
# STATUS. With "remote", the jobs that parallel sent to host1 (its --joblog, through PARALLEL) must
# have taken a name with a blank in the first run and a cut picture in the second, so that both go
# through the copies to host1 and back; parallel deals the jobs to host1 and this machine by turns,
# so each pair of neighbours in the name order goes one each way (a run in which it did not is
# made again, twice at most).
batch() {
  local status_wanted=$1 tag=${2:-} remote=${3:-} picture pictures=("a photo.png" "b photo.png" g.png)
  fresh
  mv "$work/photo.png" "$work/a photo.png"
  cp "$work/a photo.png" "$work/b photo.png"
  rm "$work/logo.png"
  [[ -n $remote ]] && export PARALLEL="--joblog $top/joblog"
  batch_run 0 ' photo[.]png'
  for picture in "${pictures[@]}"; do
    head -c 300 "$work/g.png" > "$work/broken ${picture%.png}.png"
  done
  rm -r "$work/gray"
  batch_run "$status_wanted" 'broken'
  for picture in "${pictures[@]}"; do
    picture="broken ${picture%.png}.png"
    [[ ! -e $work/gray/$picture ]] || fail "$command: the broken picture left gray/$picture"
    if [[ -n $tag ]]; then
      grep -qF "$picture"$'\t' "$top/stderr" ||
        fail "$command: no message tagged with $picture: $(cat "$top/stderr")"
    else
      grep -qF "$picture" "$top/stderr" ||
        fail "$command: $picture is not named: $(cat "$top/stderr")"
    fi
  done
  unset PARALLEL
}

# batch_run STATUS REMOTE_JOB: one run of the batch, which must end with STATUS and convert the
# good pictures; with "remote", host1 must have taken a job whose command matches REMOTE_JOB.
batch_run() {
  local attempt
  for attempt in 1 2 3; do
    rm -rf "${work:?}/gray" "$top/joblog"
    run "${setting_up[@]}" "$file"
    ((status == $1)) || fail "$command: status $status, not $1: $(cat "$top/stderr")"
    for picture in "${pictures[@]}"; do
      gray "$work/gray/$picture" "$work/$picture"
    done
    [[ -z $remote ]] && return
    awk -F '\t' -v job="$2" '$2 == "host1" && $NF ~ job { found = 1 } END { exit !found }' \
      "$top/joblog" && return
  done
  fail "$command: host1 took no job like '$2' in $attempt runs"
}

# An sshd on 127.0.0.1 for the remote host1 of the recipe, run as this user with its own host key,
# authorized key and configuration in the temporary folder, on a free port; stopped by its process
# id at the end. The remote's session starts in a folder of its own, with a PATH that holds
# netpbm and rsync but not the suite, as a non-interactive login on another machine has it.
# parallel reaches it through PARALLEL_SSH, whose configuration names host1.
remote() {
  command -v /usr/sbin/sshd > /dev/null || skip "OpenSSH's server (/usr/sbin/sshd) is not installed"
  command -v ssh > /dev/null || skip "OpenSSH's client (ssh) is not installed"
  command -v rsync > /dev/null || skip "rsync is not installed"
  local ssh=$top/ssh user port attempt
  user=$(id -un)
  mkdir -p "$ssh/remote" && chmod 700 "$ssh"
  if ! { ssh-keygen -q -t ed25519 -N '' -C host -f "$ssh/host_key" &&
    ssh-keygen -q -t ed25519 -N '' -C user -f "$ssh/user_key" &&
    cp "$ssh/user_key.pub" "$ssh/authorized_keys"; }; then
    fail "ssh-keygen failed"
  fi
  printf 'host1 %s\n' "$(cat "$ssh/host_key.pub")" > "$ssh/known_hosts"
  # The folder sshd needs for its privilege separation when it runs as root, as its service makes.
  if [[ $(id -u) == 0 && ! -d /run/sshd ]]; then
    mkdir -m 755 /run/sshd || fail "cannot make /run/sshd for sshd"
  fi
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    cat > "$ssh/sshd_config" << EOF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh/host_key
AuthorizedKeysFile $ssh/authorized_keys
AllowUsers $user
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
PidFile none
ForceCommand cd $ssh/remote && PATH=/usr/bin:/bin && exec /bin/sh -c "\$SSH_ORIGINAL_COMMAND"
EOF
    /usr/sbin/sshd -D -e -f "$ssh/sshd_config" 2> "$ssh/log" &
    sshd_pid=$!
    for _ in $(seq 50); do
      grep -q 'Server listening' "$ssh/log" && break 2
      kill -0 "$sshd_pid" 2> /dev/null || break
      sleep 0.1
    done
    kill "$sshd_pid" 2> /dev/null
    wait "$sshd_pid" 2> /dev/null
    sshd_pid=
  done
  [[ -n $sshd_pid ]] || fail "sshd did not start in $attempt tries: $(cat "$ssh/log")"
  cat > "$ssh/ssh_config" << EOF
Host host1
  HostName 127.0.0.1
  Port $port
  User $user
  HostKeyAlias host1
  IdentityFile $ssh/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $ssh/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
EOF
  export PARALLEL_SSH="ssh -F $ssh/ssh_config"
  ssh -F "$ssh/ssh_config" host1 true < /dev/null || fail "ssh to the test's sshd failed: $(cat "$ssh/log")"
}

# What the block's commands need, before any runs.
command -v pnmtopng > /dev/null || skip "netpbm, which makes the pictures, is not installed"
grep -Eq '(^|[|] *)convert ' <<< "$text" && ! convert -version 2> /dev/null | grep -q ImageMagick &&
  skip "ImageMagick's convert is not installed"
grep -q 'parallel ' <<< "$text" && ! command -v parallel > /dev/null &&
  skip "GNU parallel is not installed"
grep -q -- '--sshlogin' <<< "$text" && remote

for file in "${commands[@]}"; do
  command=$(head -n 1 "$file")
  case $(cat "$file") in
    *--sshlogin*)
      batch 3 tag remote
      [[ -z $(ls -A "$top/ssh/remote") ]] || fail "$command: host1 keeps $(ls -A "$top/ssh/remote")"
      ;;
    *xargs*) batch 123 ;;
    *"grayomp --parallel-io --times image.ppm > gray.ppm"*)
      succeeds && gray "$work/gray.ppm" "$work/image.ppm"
      grep -Eq '^grayomp: read [0-9.]+ ms \(([0-9]+ threads?, slowest [0-9.]+ ms, fastest [0-9.]+ ms|1 thread)\), .*, write [0-9.]+ ms \(([0-9]+ threads?, slowest [0-9.]+ ms, fastest [0-9.]+ ms|1 thread)\)$' "$top/stderr" ||
        fail "$command: no --times line: $(cat "$top/stderr")"
      ;;
    *parallel*) batch 3 tag ;;
    *"grayseq --raw --pgm photo.ppm > gray.pgm"*)
      succeeds && gray "$work/gray.pgm" "$work/photo.ppm" pgm
      [[ $(head -c 2 "$work/gray.pgm") == P5 ]] ||
        fail "$command: gray.pgm is not a raw PGM image"
      ;;
    *"pngtopnm photo.png | grayseq --raw -"*)
      succeeds && gray "$work/gray.png" "$work/photo.png"
      refuses_cut photo.png gray.png
      ;;
    *"pngtopnm photo.png | grayseq -"*)
      succeeds && gray "$work/gray.png" "$work/photo.png"
      refuses_cut photo.png gray.png
      ;;
    *"pngtopnm g.png"*)
      succeeds && gray "$work/gray.png" "$work/g.png"
      refuses_cut g.png gray.png
      ;;
    *"logo.png"*)
      succeeds && on_white "$work/gray.png" "$work/logo.png"
      refuses_cut logo.png gray.png
      ;;
    *"photo.jpg"*)
      succeeds && gray "$work/gray.png" "$work/photo.jpg"
      refuses_cut photo.jpg gray.png
      ;;
    *"grayomp16 --pgm -"*)
      succeeds && gray "$work/gray.png" "$work/photo.png" pgm
      refuses_cut photo.png gray.png
      ;;
    *"grayseq --pgm photo.ppm > gray.pgm"*)
      succeeds && gray "$work/gray.pgm" "$work/photo.ppm" pgm
      ;;
    *"noisegen --seed 1 | grayseq"*)
      succeeds && "$bin/noisegen" --seed 1 | gray "$work/gray.ppm" -
      ;;
    *"grayseq --times image.ppm > gray.ppm"*)
      succeeds && gray "$work/gray.ppm" "$work/image.ppm"
      grep -Eq '^grayseq: read [0-9.]+ ms, gray levels [0-9.]+ ms \(1 thread\), write [0-9.]+ ms$' \
        "$top/stderr" || fail "$command: no --times line: $(cat "$top/stderr")"
      ;;
    *"OMP_NUM_THREADS=3 grayomp photo.ppm > gray.ppm"*)
      succeeds && gray "$work/gray.ppm" "$work/photo.ppm"
      ;;
    *"grayomp16 --times image.ppm > gray.ppm"*)
      succeeds && gray "$work/gray.ppm" "$work/image.ppm"
      grep -Eq '^grayomp16: read .* \(16 threads, slowest [0-9.]+ ms, fastest [0-9.]+ ms\), write [0-9.]+ ms \(1 thread\)$' "$top/stderr" ||
        fail "$command: no --times line: $(cat "$top/stderr")"
      ;;
    *"> 2000x1000.ppm"* | *"-o noise.ppm"*)
      succeeds
      output=$(grep -Eo '(> |-o )[^ ]+' "$file" | tail -n 1 | sed 's/^[^ ]* //')
      [[ $(pamfile "$work/$output") == *"PPM plain, 2000 by 1000  maxval 255" ]] ||
        fail "$command: $output is not a plain 2000 by 1000 image: $(pamfile "$work/$output")"
      ;;
    *"> raw.ppm"*)
      succeeds
      [[ $(pamfile "$work/raw.ppm") == *"PPM raw, 2000 by 1000  maxval 255" ]] ||
        fail "$command: raw.ppm is not a raw 2000 by 1000 image: $(pamfile "$work/raw.ppm")"
      cmp -s <(ppmtoppm < "$work/raw.ppm") <("$bin/noisegen" --size 2000x1000 --seed 7 | ppmtoppm) ||
        fail "$command: raw.ppm does not hold the pixels of noisegen's plain image"
      ;;
    *"> wide.ppm"*)
      succeeds
      [[ $(pamfile "$work/wide.ppm") == *"PPM plain, 800 by 600  maxval 65535" ]] ||
        fail "$command: wide.ppm is not a 16-bit 800 by 600 image: $(pamfile "$work/wide.ppm")"
      ;;
    *"stripegen --seed 3 | grayseq"*)
      succeeds && "$bin/stripegen" --seed 3 | gray "$work/stripes-gray.ppm" -
      ;;
    *"grayseq -o gray.ppm noise.ppm"*)
      fresh
      "$bin/noisegen" --size 2000x1000 --seed 7 > "$work/noise.ppm"
      run "${setting_up[@]}" "$file"
      ((status == 0)) || fail "$command: status $status: $(cat "$top/stderr")"
      gray "$work/gray.ppm" "$work/noise.ppm"
      ;;
    *"grayseq -o photo.ppm photo.ppm"*)
      succeeds && gray "$work/photo.ppm" <("$bin/noisegen" --raw --size 48x32 --seed 11)
      refuses_cut photo.ppm
      [[ -f $work/photo.ppm ]] || fail "$command: a cut photo.ppm was removed, not left as it was"
      ;;
    *)
      grep -Eq "$suite" "$file" && fail "no check for the command: $command (add one to $0)"
      ;;
  esac
done

# The whole block as it stands, in one folder.
fresh
run "${commands[@]}"
((status == 0)) || fail "the whole block: status $status: $(cat "$top/stderr")"
echo "$name: ${#commands[@]} commands checked"
