#!/usr/bin/env bash
# The README checker (.ci/readme.sh) on small READMEs in a scratch
# repository: what it runs, what it skips, and each fault it must report.
# usage: readme_check_test.sh SOURCE_DIR
set -uo pipefail
checker="$1/.ci/readme.sh"
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
git -C "$repo" init -q
mkdir "$repo/.ci"
cp "$checker" "$repo/.ci/readme.sh"
printf 'build/\n' >"$repo/.gitignore"
failures=0 cases=0

# check NAME EXPECTED_STATUS EXPECTED_TEXT README: commits README and runs the
# checker; its status must match and its output must hold EXPECTED_TEXT.
check() {
  local name=$1 want_status=$2 want_text=$3
  cases=$((cases + 1))
  printf '%s' "$4" >"$repo/README.md"
  git -C "$repo" add -A && git -C "$repo" -c user.name=t -c user.email=t@t commit -qm "$name" --allow-empty
  local out status
  out=$(cd "$repo" && CI= .ci/readme.sh 2>&1)
  status=$?
  if [ "$status" -ne "$want_status" ] || [[ $out != *"$want_text"* ]]; then
    echo "FAIL $name: status $status (want $want_status), output:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

# What runs: shell blocks only, in order, from the root, sharing the clone,
# without standard input; indented fences and longer closing fences.
check "blocks run in order and share the clone" 0 "all 3 shell blocks" \
'# t
```sh
mkdir -p build && echo one > build/mark
```
```text
false
```
```bash
test "$(cat build/mark)" = one
```
  ```shell
  test -f README.md && ! read -r line
  ````
'
check "a skip marker skips exactly its block" 0 "skipped: needs root" \
'<!-- readme-check: skip needs root -->
```sh
false
```
```sh
true
```
'
# What fails.
check "a failing command" 1 "block 002 (README.md line 4) failed with status 3" \
'```sh
true
```
```sh
true; (exit 3); true
```
'
check "a failing command inside a pipe" 1 "failed" \
'```sh
false | cat
```
'
check "an unset variable" 1 "failed" \
'```sh
echo "$no_such_variable"
```
'
check "a file left outside .gitignore" 1 "?? litter" \
'```sh
touch litter
```
'
check "a tracked file changed" 1 " M README.md" \
'```sh
echo more >> README.md
```
'
check "a skip marker without a reason" 1 "README.md:1: a readme-check marker reads" \
'<!-- readme-check: skip -->
```sh
true
```
'
check "a skip marker away from its block" 1 "is not right before a shell block" \
'<!-- readme-check: skip why -->
text
```sh
true
```
'
check "a skip marker before a text block" 1 "is not followed by a shell block" \
'<!-- readme-check: skip why -->
```text
x
```
'
check "an unterminated fence" 1 "the fence opened at line 2 is not closed" \
'x
```sh
true
'
check "no shell block at all" 1 "no shell block found" \
'```text
x
```
'

echo "readme checker: $((cases - failures)) of $cases cases as expected"
[ "$failures" -eq 0 ]
