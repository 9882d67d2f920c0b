#!/usr/bin/env bash
# Runs the README's commands as a newcomer would: every ```sh (or ```bash,
# ```shell) block of README.md, in the order of the file, each as its own
# bash script started at the root of a fresh clone of the committed tree,
# with `set -euo pipefail`, no standard input, a home folder of its own and
# the plain system PATH. Blocks share the clone, so a later block may use
# what an earlier one built.
#
# A block that must not run here (it installs system packages, or runs for
# many minutes) carries, on the line right before its opening fence,
#     <!-- readme-check: skip REASON -->
# The reason is required. A skip marker that is not followed by a shell
# block is an error, and so is an unterminated fence.
#
# With CI=true (run as root) the packages named on the README's
# `apt-get install` lines are installed first, so the README's list of
# packages is what the commands get.
#
# Afterwards the clone must hold no change to a tracked file and no
# untracked file that .gitignore does not cover.
#
# usage: .ci/readme.sh [--list] [README]
#   --list   only show the blocks of the working copy and whether each would run
#   README   the file to check, relative to the root (default README.md)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list_only=0
if [ "${1:-}" = --list ]; then list_only=1; shift; fi
readme_name=${1:-README.md}
block_timeout=${README_BLOCK_TIMEOUT:-3000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone="$work/clone"
mkdir "$work/blocks" "$work/home"

if [ "$list_only" = 1 ]; then
  readme="$root/$readme_name"   # the working copy, to see a block before committing it
else
  git clone --quiet --no-checkout "$root" "$clone"
  git -C "$clone" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"
  readme="$clone/$readme_name"
fi
[ -f "$readme" ] || { echo "readme check: no $readme_name in the committed tree" >&2; exit 1; }

# Split the README into blocks/NNN.sh, and list each as
# "NNN LINE run|skip REASON" in blocks/index.
awk -v out="$work/blocks" -v name="$readme_name" '
  function fail(msg) { printf "readme check: %s:%d: %s\n", name, NR, msg > "/dev/stderr"; bad = 1; exit 1 }
  {
    line = $0
    sub(/\r$/, "", line)
  }
  infence {
    probe = line
    sub(/^ */, "", probe)
    if (probe ~ "^" fchar "+[ \t]*$" && length(probe) >= flen && substr(probe, 1, flen) == fence) {
      infence = 0
      if (shell) close(file)
      next
    }
    if (shell) {
      # Indentation of the fence itself is not part of the command.
      if (indent > 0 && substr(line, 1, indent) ~ /^ *$/) line = substr(line, indent + 1)
      print line > file
    }
    next
  }
  {
    if (match(line, /^ *(```+|~~~+)/)) {
      indent = RLENGTH
      fence = substr(line, 1, RLENGTH)
      sub(/^ +/, "", fence)
      indent = indent - length(fence)
      fchar = substr(fence, 1, 1) == "`" ? "`" : "~"
      flen = length(fence)
      info = substr(line, RLENGTH + 1)
      sub(/^[ \t]+/, "", info)
      split(info, words, /[ \t{]/)
      lang = tolower(words[1])
      infence = 1
      openline = NR
      shell = (lang == "sh" || lang == "bash" || lang == "shell")
      if (pending && !shell) fail("a skip marker (line " pendingline ") is not followed by a shell block")
      if (shell) {
        n++
        file = sprintf("%s/%03d.sh", out, n)
        printf "" > file
        printf "%03d %d %s %s\n", n, NR, pending ? "skip" : "run", pending ? reason : "" > (out "/index")
      }
      pending = 0
      next
    }
    if (match(line, /^[ \t]*<!--[ \t]*readme-check:/)) {
      if (line !~ /^[ \t]*<!--[ \t]*readme-check:[ \t]+skip[ \t]+[^ \t].*-->[ \t]*$/)
        fail("a readme-check marker reads <!-- readme-check: skip REASON -->")
      if (pending) fail("two skip markers in a row")
      pending = 1
      pendingline = NR
      reason = line
      sub(/^[ \t]*<!--[ \t]*readme-check:[ \t]+skip[ \t]+/, "", reason)
      sub(/[ \t]*-->[ \t]*$/, "", reason)
      next
    }
    if (pending && line !~ /^[ \t]*$/) fail("a skip marker (line " pendingline ") is not right before a shell block")
  }
  END {
    if (bad) exit 1
    if (infence) { printf "readme check: %s: the fence opened at line %d is not closed\n", name, openline > "/dev/stderr"; exit 1 }
    if (pending) { printf "readme check: %s: the skip marker at line %d is not followed by a shell block\n", name, pendingline > "/dev/stderr"; exit 1 }
  }
' "$readme"
[ -s "$work/blocks/index" ] || { echo "readme check: no shell block found in $readme_name" >&2; exit 1; }

if [ "$list_only" = 1 ]; then
  while read -r n line action reason; do
    echo "block $n, line $line: ${action}${reason:+ ($reason)}"
    sed 's/^/    /' "$work/blocks/$n.sh"
  done <"$work/blocks/index"
  exit 0
fi

if [ "${CI:-}" = true ]; then
  # Every package the README asks for, from its apt-get install lines.
  packages=$(sed -n 's/^[[:space:]]*\(sudo[[:space:]]\{1,\}\)\{0,1\}apt-get[[:space:]]\{1,\}install[[:space:]]\{1,\}//p' \
               "$work"/blocks/*.sh | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^-' | grep . | sort -u || true)
  if [ -n "$packages" ]; then
    echo "readme check: installing the README's packages:" $packages
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq $packages >/dev/null
  fi
fi

# A newcomer's environment: their own home, the system's PATH. A compiler
# cache the caller set up is kept (it changes no command, only its speed).
run_env=(env -i "HOME=$work/home" "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
         "LANG=C.UTF-8" "TERM=dumb")
[ -n "${CI:-}" ] && run_env+=("CI=$CI")
if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  run_env+=("CMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER"
            "CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-$CMAKE_CXX_COMPILER_LAUNCHER}"
            "CCACHE_BASEDIR=$work"
            "CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}")
fi

ran=0 skipped=0
while read -r n line action reason; do
  if [ "$action" = skip ]; then
    echo "readme check: block $n ($readme_name line $line) skipped: $reason"
    skipped=$((skipped + 1))
    continue
  fi
  echo "readme check: block $n ($readme_name line $line)"
  sed 's/^/    /' "$work/blocks/$n.sh"
  start=$SECONDS
  status=0
  (cd "$clone" && "${run_env[@]}" timeout "$block_timeout" bash -euo pipefail "$work/blocks/$n.sh" </dev/null) \
    >"$work/blocks/$n.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "readme check: block $n ($readme_name line $line) failed with status $status; its output:" >&2
    tail -n 60 "$work/blocks/$n.log" >&2
    exit 1
  fi
  echo "readme check:   ok in $((SECONDS - start)) s"
  ran=$((ran + 1))
done <"$work/blocks/index"

litter=$(git -C "$clone" status --porcelain --untracked-files=all)
if [ -n "$litter" ]; then
  echo "readme check: the README's commands changed tracked files or left files that .gitignore does not cover:" >&2
  echo "$litter" >&2
  exit 1
fi
echo "readme check: all $ran shell blocks of $readme_name ran on a fresh clone ($skipped skipped by marker)"
