#!/usr/bin/env bash
# The examples of README.md and of the files in doc/, run as a user would type them: every
# ```console block of a file, in order, in one fresh folder for that file, with the program on
# PATH as dskutil. A line beginning "$ " is a command;
# the lines after it, to the next command or the block's end, are what it prints (standard
# output and standard error as they come), where a line "..." stands for any lines. Shell
# lines in an HTML comment beginning "<!-- setup" run first, unseen, to make the files the
# examples start from. A "$ dskutil" line in any other block is an example that would not be
# run, and fails the test.
# Usage: readme_test.sh WORK_DIR PROGRAM FILE...
set -u
work=$1 program=$2
shift 2
# The work folder is made afresh: never take a file given in its place (a call in the older
# order, README first) for one.
if [[ -e $work && ! -d $work ]]; then
  echo "readme_test.sh: $work is not a folder; usage: readme_test.sh WORK_DIR PROGRAM FILE..." >&2
  exit 2
fi
rm -rf "$work"
mkdir -p "$work/bin"
ln -s "$(cd "$(dirname "$program")" && pwd)/$(basename "$program")" "$work/bin/dskutil"
export PATH="$work/bin:$PATH" NO_COLOR=1 LC_ALL=C TZ=UTC
failures=0 commands=0

# Whether the printed lines match the expected ones, "..." standing for any lines.
matches() {
  local -n want_=$1 got_=$2
  local i=0 j=0
  while ((i < ${#want_[@]})); do
    if [[ ${want_[i]} == "..." ]]; then
      ((i + 1 == ${#want_[@]})) && return 0
      while ((j < ${#got_[@]})) && [[ ${got_[j]} != "${want_[i + 1]}" ]]; do ((++j)); done
      ((j < ${#got_[@]})) || return 1
      ((++i))
      continue
    fi
    ((j < ${#got_[@]})) && [[ ${got_[j]} == "${want_[i]}" ]] || return 1
    ((++i, ++j))
  done
  ((j == ${#got_[@]}))
}

command="" expected=()
finish_command() {
  [[ -z $command ]] && return
  ((++commands))
  local printed
  printed=$(cd "$run" && bash -c "$command" 2>&1)
  local printed_lines=()
  [[ -n $printed ]] && mapfile -t printed_lines <<<"$printed"
  if ! matches expected printed_lines; then
    echo "FAIL: $name: \$ $command"
    echo "--- $name shows:"
    printf '%s\n' "${expected[@]}"
    echo "--- the program printed:"
    printf '%s\n' "${printed_lines[@]}"
    failures=$((failures + 1))
  fi
  command="" expected=()
}

# Runs the examples of one file in a folder of its own.
run_file() {
local readme=$1 name
name=$(basename "$readme")
run=$work/run-$name
mkdir -p "$run"
local state=text line_number=0 line
while IFS= read -r line || [[ -n $line ]]; do
  ((++line_number))
  case $state in
    text)
      if [[ $line == '```console' ]]; then
        state=console
      elif [[ $line == '<!-- setup'* ]]; then
        state=setup
      elif [[ $line == '```'* ]]; then
        state=other
      fi
      ;;
    setup)
      if [[ $line == '-->' ]]; then
        state=text
      elif ! (cd "$run" && bash -c "$line") >/dev/null 2>&1; then
        echo "FAIL: $name:$line_number: the setup line failed: $line"
        failures=$((failures + 1))
      fi
      ;;
    console)
      if [[ $line == '```' ]]; then
        finish_command
        state=text
      elif [[ $line == '$ '* ]]; then
        finish_command
        command=${line#\$ }
      elif [[ -n $command ]]; then
        expected+=("$line")
      fi
      ;;
    other)
      if [[ $line == '```' ]]; then
        state=text
      elif [[ $line == '$ dskutil'* ]]; then
        echo "FAIL: $name:$line_number: an example outside a console block: $line"
        failures=$((failures + 1))
      fi
      ;;
  esac
done <"$readme"
}

for file in "$@"; do run_file "$file"; done
((commands > 0)) || { echo "FAIL: no console examples found"; failures=$((failures + 1)); }
((failures == 0)) || echo "$failures of the examples failed"
((failures == 0))
