#!/usr/bin/env bash
# The bash completion: command names, each command's options, option values, and image files
# (the forms' names, perhaps .gz, and .zip, in any case, and folders to reach them) in the places
# that take an image.
# Usage: completion_test.sh COMPLETION_SCRIPT WORK_DIR [PROGRAM]
# With PROGRAM, each command's options are also compared with those its --help lists, and the
# names inside an image are completed by asking it.
set -u
script=$1 work=$2 program=${3:-}
rm -rf "$work"
mkdir -p "$work/sub dir" "$work/images.dsk"
cd "$work" || exit 1
touch a.dsk B.DSK c.txt "sub dir/d.dsk" notes.dskx e.MGT.gz f.zip g.img h.edsk.GZ
# shellcheck source=/dev/null
source "$script"

failures=0
# expect "WORDS BEFORE THE CURSOR" "CURRENT WORD" "EXPECTED COMPLETIONS, SORTED, SPACE-SEPARATED"
expect() {
  local line=$1 cur=$2 expected=$3
  read -r -a COMP_WORDS <<<"$line"
  COMP_WORDS+=("$cur")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _dskutil 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd' ')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '$line $cur': got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

all_commands="attr cat catalog check clear convert cp diff dupes find format get grep help info label list ls map mkdir mv name new pack put repair rm rmdir screen snapshot undelete unpack"
expect "dskutil" "" "--help --version $all_commands"
expect "dskutil" "u" "undelete unpack"
expect "dskutil" "--v" "--version"
expect "dskutil help" "p" "pack put"
expect "dskutil help" "d" "diff dupes"
expect "dskutil ls" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil ls a.dsk" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil ls" "-" "--form --help --json --names -a"
expect "dskutil ls" "sub" "sub dir"
expect "dskutil info" "sub dir/" "sub dir/d.dsk"
expect "dskutil get" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil get a.dsk" "" ""
expect "dskutil get -C" "" "images.dsk sub dir"
expect "dskutil get -C out" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil get -o" "c" "c.txt"
expect "dskutil put" "--" "--as --autorun --basic --date --dir --exec --form --help --load --mode --replace --type"
expect "dskutil put --date" "" "now"
expect "dskutil put --date now" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil put --basic --autorun" "" ""
expect "dskutil put --dir" "" ""
expect "dskutil mkdir" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil rmdir a.dsk" "" ""
expect "dskutil list" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil list -o" "c" "c.txt"
expect "dskutil list a.dsk" "" ""
expect "dskutil put --as X" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil put a.dsk" "c" "c.txt"
expect "dskutil put a.dsk c.txt" "n" "notes.dskx"
expect "dskutil put --type" "" "code screen"
expect "dskutil put --mode" "" "1 2 3 4"
expect "dskutil attr" "--" "--form --help --hidden --protected --unprotected --visible"
expect "dskutil new" "-" "--dir-tracks --form --help --label --masterdos --samdos --size --swapped -f"
expect "dskutil new --size" "" ""
expect "dskutil format" "-" "--help --label -f"
expect "dskutil name" "-" "--clear --help"
expect "dskutil clear" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil clear a.dsk" "" ""
expect "dskutil new --form" "" "dsk edsk hdf hdf10 hfe hfe3 imd img plain raw sad td0"
expect "dskutil convert" "-" "--form --from --help --lossy -f"
expect "dskutil convert --from" "" "dsk edsk hfe hfe3 imd img plain sad td0"
expect "dskutil convert a.dsk" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil new --label" "" ""
expect "dskutil unpack a.dsk" "" "images.dsk sub dir"
expect "dskutil pack" "" "images.dsk sub dir"
expect "dskutil pack out" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil mv a.dsk" "" ""
expect "dskutil cp" "-" "--dir --help -f"
expect "dskutil cp a.dsk GAME" "e" "e.MGT.gz"
expect "dskutil label" "-" "--clear --form --help"
expect "dskutil label" "B" "B.DSK"
expect "dskutil label a.dsk" "" ""
expect "dskutil map" "--" "--color --form --help --svg"
expect "dskutil map --color" "" "always auto never"
expect "dskutil map --svg" "c" "c.txt"
expect "dskutil map --svg out.svg" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil screen" "-" "--form --help --second-frame -C -f -o"
expect "dskutil screen -C" "" "images.dsk sub dir"
expect "dskutil screen --second-frame" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil screen -o" "c" "c.txt"
expect "dskutil screen -o x.png a.dsk" "" ""
expect "dskutil find" "--n" "--name --newer"
expect "dskutil find --type" "s" "screen string-array"
expect "dskutil find -r" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil grep" "" ""
expect "dskutil grep HELLO" "" "B.DSK a.dsk e.MGT.gz f.zip g.img h.edsk.GZ images.dsk sub dir"
expect "dskutil diff a.dsk B.DSK" "" ""
expect "dskutil catalog --csv" "c" "c.txt"
expect "dskutil catalog --html" "" "images.dsk sub dir"
expect "dskutil snapshot" "-" "--form --format --help -f -o"
expect "dskutil snapshot --format" "" "sna z80"
expect "dskutil snapshot -o" "c" "c.txt"
expect "dskutil snapshot -o x.z80 a.dsk" "" ""

# The names inside an image, asked of the program: a to z folded, a name with a space quoted,
# a file in a directory by its path, erased files (only) for undelete, nothing past the arguments that are names, nothing for an image
# that cannot be read.
if [[ -n $program ]]; then
  _dskutil_program=$program
  "$program" new names.dsk && "$program" put --as ALPHA names.dsk c.txt &&
    "$program" put --as ALPS names.dsk c.txt && "$program" put --as "MY GAME" names.dsk c.txt &&
    "$program" mkdir names.dsk games && "$program" put --as games/PROG names.dsk c.txt &&
    "$program" put --as GONE names.dsk c.txt && "$program" rm names.dsk GONE ||
    { echo "FAIL: the image of names could not be made"; failures=$((failures + 1)); }
  expect "dskutil get names.dsk" "al" "ALPHA ALPS"
  # A file in a directory is offered by its path, which get takes.
  expect "dskutil get names.dsk" "ga" "games games/PROG"
  expect "dskutil get names.dsk" "games/" "games/PROG"
  # After ls's image: the paths inside it, or, where none begins so, more images.
  expect "dskutil ls names.dsk" "g" "games games/PROG"
  expect "dskutil ls names.dsk" "B" "B.DSK"
  expect "dskutil get -f names.dsk ALPHA" "" "ALPHA ALPS MY\\ GAME games games/PROG"
  expect "dskutil rm names.dsk" "my" "MY\\ GAME"
  expect "dskutil cat --form plain names.dsk" "A" "ALPHA ALPS"
  expect "dskutil cat names.dsk ALPHA" "" "ALPHA ALPS MY\\ GAME games games/PROG"
  expect "dskutil list names.dsk ALPHA" "" ""
  expect "dskutil mv names.dsk" "ALP" "ALPHA ALPS"
  expect "dskutil mv names.dsk ALPHA" "" ""
  expect "dskutil undelete names.dsk" "G" "GONE"
  expect "dskutil get missing.dsk" "" ""
  expect "dskutil get a.dsk" "" ""
fi

# Every option the completion offers is one the command takes, and every option the command takes
# is offered (by its short or its long name).
if [[ -n $program ]]; then
  for command in $_dskutil_commands; do
    [[ $command == help ]] && continue
    offered=" $(_dskutil_options "$command") "
    taken=$("$program" "$command" --help | grep -oE '^ +-[-a-zA-Z]+(, --[a-zA-Z-]+)?' | tr -d ' ')
    for word in $offered; do
      grep -qE "(^| |,)$word(,|$)" <<<"$taken" ||
        { echo "FAIL: $command: the completion offers $word, which --help does not list"; failures=$((failures + 1)); }
    done
    for names in $taken; do
      short=${names%%,*} long=${names#*,}
      [[ $offered == *" $short "* || $offered == *" $long "* ]] ||
        { echo "FAIL: $command: $names is not offered by the completion"; failures=$((failures + 1)); }
    done
  done
fi

[[ $(complete -p dskutil) == "complete -F _dskutil dskutil" ]] ||
  { echo "FAIL: not registered for dskutil"; failures=$((failures + 1)); }
((failures == 0))
