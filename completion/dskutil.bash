# bash completion for dskutil: the command names, each command's options, and image files
# (*.dsk, *.mgt, *.img, *.sad, *.edsk, *.hfe, *.td0, *.imd, each perhaps .gz, *.zip and the
# hard-disk images *.hdf, in any case) where an image is asked for; host files and folders where
# those are; and the names of the files inside the image where a NAME is, as `dskutil ls --names
# IMAGE` gives them (paths: DIR/NAME).
# shellcheck shell=bash disable=SC2207  # compgen -W gives words without spaces, split as meant

_dskutil_commands="ls info get cat list put rm mv mkdir rmdir cp label attr new convert check map repair undelete unpack pack screen format name clear find grep dupes diff catalog snapshot help"

# The options of each command, and those that take a value.
_dskutil_options() {
  case $1 in
    ls) echo "-a --names --json --form --help" ;;
    info | check) echo "--json --form --help" ;;
    get) echo "-f -C -o --salvage --stored --form --help" ;;
    cat) echo "--stored --form --help" ;;
    mv | repair | undelete) echo "--form --help" ;;
    put) echo "--as --dir --type --mode --load --exec --replace --date --basic --autorun --form --help" ;;
    list) echo "-f -o --form --help" ;;
    unpack) echo "-f --salvage --form --help" ;;
    rm | rmdir) echo "-f --form --help" ;;
    mkdir) echo "--form --help" ;;
    pack) echo "-f --help" ;;
    cp) echo "-f --dir --help" ;;
    label) echo "--clear --form --help" ;;
    attr) echo "--hidden --visible --protected --unprotected --form --help" ;;
    new) echo "-f --samdos --masterdos --dir-tracks --label --form --size --swapped --help" ;;
    format) echo "-f --label --help" ;;
    name) echo "--clear --help" ;;
    clear) echo "-f --help" ;;
    convert) echo "-f --form --from --lossy --help" ;;
    map) echo "--svg --color --form --help" ;;
    screen) echo "-f -C -o --second-frame --form --help" ;;
    find) echo "--name --type --larger --smaller --newer --older --hidden --protected --json -r --form --help" ;;
    grep) echo "--bytes -i -l --json -r --form --help" ;;
    dupes) echo "--disks --json -r --form --help" ;;
    diff) echo "--json --form --help" ;;
    catalog) echo "--csv --html -f -r --form --help" ;;
    snapshot) echo "-f -o --format --form --help" ;;
    *) echo "--help" ;;
  esac
}
_dskutil_takes_value() {
  case $1 in
    -C | -o | --as | --dir | --type | --mode | --load | --exec | --dir-tracks | --label | --form | --from | --svg | --color | --autorun | --date | \
    --size | --name | --larger | --smaller | --newer | --older | --bytes | --csv | --html | --format) return 0 ;;
  esac
  return 1
}

# What the argument in place `n` (0 the first after the command's options) of a command is:
# image, file, dir, name (a file inside the image), erased (an erased file inside it),
# image_or_name (ls: a PATH inside the first image, or failing any such name another image),
# or nothing to complete.
_dskutil_argument_kind() {
  local command=$1 n=$2
  case $command in
    ls) if ((n == 0)); then echo image; else echo image_or_name; fi ;;
    info | check) echo image ;;
    put) if ((n == 0)); then echo image; else echo file; fi ;;
    unpack) if ((n == 0)); then echo image; elif ((n == 1)); then echo dir; fi ;;
    pack) if ((n == 0)); then echo dir; elif ((n == 1)); then echo image; fi ;;
    new | repair | map) if ((n == 0)); then echo image; fi ;;
    convert) if ((n <= 1)); then echo image; fi ;;
    mv) if ((n == 0)); then echo image; elif ((n == 1)); then echo name; fi ;;
    label | mkdir | format | name | clear) if ((n == 0)); then echo image; fi ;;
    # SRC, then names inside it and DEST, an image, last.
    cp) echo image ;;
    cat | get | rm | rmdir | attr | screen) if ((n == 0)); then echo image; else echo name; fi ;;
    list | snapshot) if ((n == 0)); then echo image; elif ((n == 1)); then echo name; fi ;;
    undelete) if ((n == 0)); then echo image; else echo erased; fi ;;
    # Images, or with -r the folders that hold them; grep's first is its PATTERN.
    find | dupes | catalog) echo image ;;
    grep) if ((n > 0)); then echo image; fi ;;
    diff) if ((n <= 1)); then echo image; fi ;;
  esac
}

# Fills COMPREPLY with the names inside the image $2 that begin with $1 (a to z folded, as a
# NAME matches), quoted for the command line; $3 is -a for the erased files instead, and $4 the
# --form given, if any. dskutil (or the program _dskutil_program names) is asked quietly: an
# image it cannot read offers nothing.
_dskutil_names() {
  local cur=$1 image=$2 all=$3 form=$4 name
  local IFS=$'\n'
  # The image as typed: a leading ~ and backslashed spaces as the shell would take them.
  image=${image/#\~/$HOME}
  image=${image//\\ / }
  local -a asked=(ls --names)
  [[ -n $form ]] && asked+=(--form "$form")
  COMPREPLY=()
  # With -a, only the erased files: those the listing with them adds to the one without.
  local -A in_use=()
  if [[ -n $all ]]; then
    for name in $("${_dskutil_program:-dskutil}" "${asked[@]}" -- "$image" 2>/dev/null); do
      in_use[$name]=1
    done
    asked+=(-a)
  fi
  for name in $("${_dskutil_program:-dskutil}" "${asked[@]}" -- "$image" 2>/dev/null); do
    [[ -n ${in_use[$name]:-} ]] && continue
    [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
  done
}

# Fills COMPREPLY with the folders that begin with $1 and, unless $2 is dir, with the files of
# such a name: images when $2 is image, any file when it is file.
_dskutil_paths() {
  local cur=$1 kind=$2 path lower
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY=()
  for path in $(compgen -d -- "$cur"); do COMPREPLY+=("$path"); done
  [[ $kind == dir ]] && return
  for path in $(compgen -f -- "$cur"); do
    [[ -d $path ]] && continue
    lower=${path,,}
    lower=${lower%.gz}
    case $kind:$lower in
      file:* | *.dsk | *.mgt | *.img | *.sad | *.edsk | *.hfe | *.td0 | *.imd | *.zip | *.hdf) COMPREPLY+=("$path") ;;
    esac
  done
}

_dskutil() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$_dskutil_commands --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}
  if [[ $command == help ]]; then
    ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "$_dskutil_commands" -- "$cur"))
    return
  fi

  # The value of an option.
  if _dskutil_takes_value "$prev"; then
    case $prev in
      -C) _dskutil_paths "$cur" dir ;;
      -o | --svg | --csv) _dskutil_paths "$cur" file ;;
      --html) _dskutil_paths "$cur" dir ;;
      --color) COMPREPLY=($(compgen -W "auto always never" -- "$cur")) ;;
      --type)
        if [[ $command == find ]]; then
          COMPREPLY=($(compgen -W "basic code screen dir number-array string-array zx-basic" -- "$cur"))
        else
          COMPREPLY=($(compgen -W "code screen" -- "$cur"))
        fi ;;
      --mode) COMPREPLY=($(compgen -W "1 2 3 4" -- "$cur")) ;;
      --date) COMPREPLY=($(compgen -W "now" -- "$cur")) ;;
      --form | --from)
        if [[ $command == new ]]; then
          # new --size makes a hard-disk image in these forms.
          COMPREPLY=($(compgen -W "plain img sad edsk dsk hfe hfe3 td0 imd hdf hdf10 raw" -- "$cur"))
        else
          COMPREPLY=($(compgen -W "plain img sad edsk dsk hfe hfe3 td0 imd" -- "$cur"))
        fi ;;
      --format) COMPREPLY=($(compgen -W "z80 sna" -- "$cur")) ;;
    esac
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_dskutil_options "$command")" -- "$cur"))
    return
  fi

  # Count the arguments before this one, passing over options and their values; keep the
  # first (the image) and the --form given.
  local i n=0 image="" form=""
  for ((i = 2; i < COMP_CWORD; ++i)); do
    if _dskutil_takes_value "${COMP_WORDS[i]}"; then
      [[ ${COMP_WORDS[i]} == --form ]] && form=${COMP_WORDS[i + 1]}
      ((++i))
    elif [[ ${COMP_WORDS[i]} != -* || ${COMP_WORDS[i]} == - ]]; then
      ((n == 0)) && image=${COMP_WORDS[i]}
      ((++n))
    fi
  done
  local kind
  kind=$(_dskutil_argument_kind "$command" "$n")
  case $kind in
    name) _dskutil_names "$cur" "$image" "" "$form" ;;
    erased) _dskutil_names "$cur" "$image" -a "$form" ;;
    image_or_name)
      _dskutil_names "$cur" "$image" "" "$form"
      ((${#COMPREPLY[@]})) || _dskutil_paths "$cur" image
      ;;
    ?*) _dskutil_paths "$cur" "$kind" ;;
  esac
}

complete -F _dskutil dskutil
