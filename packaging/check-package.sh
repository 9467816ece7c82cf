#!/usr/bin/env bash
# Checks a Debian package of the suite against the build tree it was made from:
#   check-package.sh DEB VERSION BUILD_DIR EXPECTED_FILES
# - its control fields: name, version, architecture, section, maintainer, and dependencies that
#   dpkg-shlibdeps computed from the programs;
# - its file list (path, mode and owner of each entry, the target of each link) against
#   EXPECTED_FILES, one entry a line in the order of `LC_ALL=C sort` ('#' lines aside), whose
#   programs and manual pages must be those of the build's list of programs (BUILD_DIR/programs.txt:
#   name, kind, team size, input, manual page);
# - unpacked with dpkg -x into a temporary root: every program tells the version and the licence,
#   and writes the same bytes there as the build tree's program of its name, the converters on a
#   small image that noisegen makes, the generators from a fixed seed;
# - each manual page is gzip'd whole and holds the build tree's page; a page that is a link to
#   another in the build tree is a link to that one's compressed file; and where man is installed,
#   it finds and renders every program's page from the unpacked root.
set -euo pipefail

deb=$1
version=$2
build=$3
expected=$4
failures=0
fail() {
  echo "check-package: $deb: $*" >&2
  failures=$((failures + 1))
}

[[ -f $deb ]] || { echo "check-package: $deb: no such package" >&2; exit 1; }
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "p3gray_${version}_${arch}.deb" ]] ||
  fail "named $(basename "$deb"), not p3gray_${version}_${arch}.deb"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == p3gray ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
# Every program needs the C and C++ libraries. With GCC the grayomp ones carry its OpenMP runtime
# (libgomp) linked in, so that their defaults for it come first (convert/team_defaults.cpp): the
# package then needs no libgomp1, and none of them may load a libgomp of the system's. Built with
# clang, they load LLVM's libomp, which the package must then depend on.
depends=$(field Depends)
for library in 'libc6 ' 'libstdc\+\+6 '; do
  [[ $depends =~ (^|, )$library ]] || fail "Depends lacks ${library//\\/}: '$depends'"
done

# The programs, by the build's list: every program in /usr/bin, its manual page gzip'd, or a link
# to its family's.
list=$build/programs.txt
[[ -s $list ]] || { echo "check-package: $list: no list of programs" >&2; exit 1; }
programs=()
converters=()
generators=()
teams=()
listed=()
while read -r name kind _team _input page; do
  programs+=("$name")
  if [[ $kind == generator ]]; then generators+=("$name"); else converters+=("$name"); fi
  [[ $kind != team ]] || teams+=("$name")
  listed+=("./usr/bin/$name -rwxr-xr-x root/root")
  if [[ $page == "$name" ]]; then
    listed+=("./usr/share/man/man1/$name.1.gz -rw-r--r-- root/root")
  else
    listed+=("./usr/share/man/man1/$name.1.gz lrwxrwxrwx root/root -> $page.1.gz")
  fi
done < "$list"
if ! diff -u <(printf '%s\n' "${listed[@]}" | LC_ALL=C sort) \
  <(grep -E '^\./usr/(bin|share/man/man1)/[^ ]' "$expected"); then
  fail "the programs and pages of $expected differ from $list (- listed, + in $expected)"
fi

# Path, mode and owner, and a link's target; not the sizes and times.
if ! diff -u <(grep -v '^#' "$expected") <(dpkg-deb --contents "$deb" |
  awk '{ line = $6 " " $1 " " $2; for (f = 7; f <= NF; ++f) line = line " " $f; print line }' |
  LC_ALL=C sort); then
  fail "its files differ from $expected (- expected, + in the package)"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
bin=$root/usr/bin

for program in "${programs[@]}"; do
  said=$("$bin/$program" --version) || fail "$program --version failed"
  line=${said%%$'\n'*}
  [[ $line == "$program (p3gray) $version" ]] || fail "$program --version says '$line'"
  [[ $said == *$'\nLicense MIT: '* ]] || fail "$program --version does not give the licence"
done

for program in "${teams[@]}"; do
  needed=$(LC_ALL=C readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [[ $needed != *libgomp* ]] || fail "$program loads a shared libgomp: ${needed//$'\n'/ }"
  if [[ $needed == *libomp* && ! $depends =~ (^|, )libomp ]]; then
    fail "$program loads libomp, and Depends lacks it: '$depends'"
  fi
done

image=$root/image.ppm
"$build/bin/noisegen" --seed 1 --size 4x3 > "$image"
for program in "${converters[@]}"; do
  "$bin/$program" - < "$image" > "$root/packaged.ppm" || fail "$program - failed"
  if [[ " ${teams[*]} " == *" $program "* ]]; then
    # Passive waiting and 256 KiB stacks where the environment chooses neither.
    settings=$(env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT -u OMP_STACKSIZE -u GOMP_STACKSIZE \
      OMP_DISPLAY_ENV=verbose "$bin/$program" - < "$image" 2>&1 > /dev/null)
    if [[ $settings == *"[host] "* ]]; then  # libomp's display
      wanted=("KMP_BLOCKTIME='0'" "OMP_STACKSIZE='256k'")
    else
      wanted=("GOMP_SPINCOUNT = '0'" "OMP_STACKSIZE = '262144'")
    fi
    [[ $settings == *"${wanted[0]}"* && $settings == *"${wanted[1]}"* ]] ||
      fail "$program does not take passive waiting and 256 KiB stacks by default"
  fi
  "$build/bin/$program" - < "$image" > "$root/built.ppm"
  cmp -s "$root/packaged.ppm" "$root/built.ppm" ||
    fail "$program writes other bytes than the build tree's $program"
done
for program in "${generators[@]}"; do
  "$bin/$program" --seed 1 | cmp -s - <("$build/bin/$program" --seed 1) ||
    fail "$program writes other bytes than the build tree's $program"
done

mandir=$root/usr/share/man/man1
if [[ -d $mandir ]]; then
  for program in "${programs[@]}"; do
    [[ -e $mandir/$program.1.gz ]] || fail "no manual page for $program"
  done
  for page in "$mandir"/*; do
    name=$(basename "$page" .gz)
    built=$build/man/man1/$name
    if [[ $page != *.gz ]]; then
      fail "man1/$(basename "$page") is not gzip'd"
    elif [[ -L $page ]]; then
      target=$(readlink "$page")
      [[ -e $page ]] || fail "man1/$name.gz links to $target, which is missing"
      [[ -L $built && $(readlink "$built") == "${target%.gz}" ]] ||
        fail "man1/$name.gz links to $target; the build tree's $name links not to ${target%.gz}"
    elif ! gzip -t "$page"; then
      fail "man1/$name.gz is not a whole gzip file"
    elif ! zcat "$page" | cmp -s - "$built"; then
      fail "man1/$name.gz does not hold the build tree's $name"
    fi
  done
  # And man finds each program's page there and renders it without a warning.
  if command -v man > /dev/null; then
    for program in "${programs[@]}"; do
      if ! page=$(MANWIDTH=80 man --warnings -M "$root/usr/share/man" -P cat "$program" \
        2> "$root/man.err"); then
        fail "man $program failed: $(cat "$root/man.err")"
      elif [[ -s $root/man.err ]]; then
        fail "man $program warns: $(cat "$root/man.err")"
      elif [[ $page != *"$program"* ]]; then
        fail "man $program shows a page that does not name it"
      fi
    done
  fi
fi

if ((failures)); then
  echo "check-package: $deb: failures: $failures" >&2
  exit 1
fi
echo "check-package: $deb: $(dpkg-deb --contents "$deb" | wc -l) entries as expected; the programs run"
