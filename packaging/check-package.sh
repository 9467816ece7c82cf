#!/usr/bin/env bash
# Checks a Debian package of the suite against the build tree it was made from:
#   check-package.sh DEB VERSION BUILD_DIR EXPECTED_FILES
# - its control fields: name, version, architecture, section, maintainer, and dependencies that
#   dpkg-shlibdeps computed from the programs;
# - its file list (path, mode and owner of each entry, the target of each link) against
#   EXPECTED_FILES, one entry a line in the order of `LC_ALL=C sort` ('#' lines aside);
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

programs=(grayseq grayseqalt grayfixed grayomp grayomp4 grayomp8 grayomp16 grayomp32 noisegen
  stripegen)
for program in "${programs[@]}"; do
  said=$("$bin/$program" --version) || fail "$program --version failed"
  line=${said%%$'\n'*}
  [[ $line == "$program (p3gray) $version" ]] || fail "$program --version says '$line'"
  [[ $said == *$'\nLicense MIT: '* ]] || fail "$program --version does not give the licence"
done

for program in grayomp grayomp4 grayomp8 grayomp16 grayomp32; do
  needed=$(LC_ALL=C readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [[ $needed != *libgomp* ]] || fail "$program loads a shared libgomp: ${needed//$'\n'/ }"
  if [[ $needed == *libomp* && ! $depends =~ (^|, )libomp ]]; then
    fail "$program loads libomp, and Depends lacks it: '$depends'"
  fi
done

image=$root/image.ppm
"$build/bin/noisegen" --seed 1 --size 4x3 > "$image"
for program in grayseq grayseqalt grayfixed grayomp grayomp4 grayomp8 grayomp16 grayomp32; do
  "$bin/$program" - < "$image" > "$root/packaged.ppm" || fail "$program - failed"
  if [[ $program == grayomp* ]]; then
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
"$bin/noisegen" --seed 1 --size 4x3 | cmp -s - "$image" ||
  fail "noisegen writes other bytes than the build tree's noisegen"
"$bin/stripegen" --seed 1 | cmp -s - <("$build/bin/stripegen" --seed 1) ||
  fail "stripegen writes other bytes than the build tree's stripegen"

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
