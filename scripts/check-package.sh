#!/usr/bin/env bash
# Checks a built pq47app .deb: lintian finds no error, the desktop entry and the AppStream
# file validate, the man pages render, the udev rule opens nothing but the Unit, the bash
# completion completes, and the programs run from the unpacked package with its own data.
#   scripts/check-package.sh dist/pq47app_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

# No warning is kept. Informational tags that remain: the .comment section (CPack's strip
# keeps it), the empty firmware folder (no image is carried yet) and, for the test build made
# without Debian's flags, the hardening ones (scripts/package.sh uses dpkg-buildflags).
lintian --fail-on error "$deb"

dpkg-deb -x "$deb" "$root/pkg"
pkg=$root/pkg
version=$(dpkg-deb -f "$deb" Version)

desktop-file-validate "$pkg"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$pkg"/usr/share/metainfo/*.metainfo.xml

for page in "$pkg"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man -l --warnings "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
  name=$(basename "$page" .1.gz)
  # Every option and command the program's --help names is in its page.
  help=$("$pkg/usr/bin/$name" --help)
  text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" || fail "$page renders no NAME"
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$page lacks $option"
  done
  for command in $(sed -n '/^commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' <<<"$help"); do
    grep -q "^       $command\b" <<<"$text" || fail "$page lacks the command $command"
  done
done

# The udev rule: every line that gives access matches the Unit's bridge and serial only.
rules=("$pkg"/lib/udev/rules.d/*pq47*.rules)
[ -f "${rules[0]}" ] || fail "no udev rule"
grep -v '^[[:space:]]*\(#\|$\)' "${rules[@]}" | while IFS= read -r line; do
  for need in 'ATTRS{idVendor}=="10c4"' 'ATTRS{idProduct}=="ea60"' 'ATTRS{serial}=="KA-ROVA/*"'; do
    [[ $line == *"$need"* ]] || fail "udev rule line without $need: $line"
  done
  [[ $line != *MODE* && $line != *GROUP* && $line != *OWNER* ]] || fail "udev rule widens access: $line"
done
grep -q 'TAG+="uaccess"' "${rules[@]}" || fail "udev rule gives no seat access"

# The programs from the unpacked package: version, and info with the template it carries
# (marked, so that a template found anywhere else would show).
out=$("$pkg/usr/bin/pq47ctl" --version)
[[ $out == "pq47ctl V$version "* ]] || fail "pq47ctl --version printed '$out', package is $version"
out=$(QT_QPA_PLATFORM=offscreen "$pkg/usr/bin/pq47app" --version)
[[ $out == "pq47app V$version "* ]] || fail "pq47app --version printed '$out', package is $version"
template=$pkg/usr/share/pq47app/Default.mdb
sqlite3 "$template" 'CREATE TABLE PackageProbe(x)'
"$pkg/usr/bin/pq47ctl" --data-dir "$root/data" info
cmp -s "$root/data/Default.mdb" "$template" || fail "info did not take the package's template"
[ -f "$root/data/Database.mdb" ] || fail "info made no database"

# Bash completion, as bash would ask for it.
complete_words() {
  PATH="$pkg/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _pq47ctl pq47ctl "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$pkg/usr/share/bash-completion/completions/pq47ctl" "$@"
}
expect_completion() {
  local want=$1; shift
  local offered
  offered=$(complete_words "$@")
  grep -qxF -- "$want" <<<"$offered" || fail "completing '$*' offers no '$want': $offered"
}
expect_completion export pq47ctl exp
expect_completion --data-dir pq47ctl --data
expect_completion 'Test\ Plans' pq47ctl --data-dir /tmp export T
expect_completion --kinetic pq47ctl export Results out.csv --k
expect_completion status pq47ctl schedule st
expect_completion --every pq47ctl schedule enable --ev
expect_completion 'EFM8B31\ \(C2BUS\)' pq47ctl flash --device EFM
echo "check-package: $(basename "$deb") passed"
