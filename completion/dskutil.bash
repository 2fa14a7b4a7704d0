# bash completion for dskutil: the command names, each command's options, and image files
# (*.dsk, *.mgt, *.img, *.sad, *.edsk, each perhaps .gz, and *.zip, in any case) where an image
# is asked for; host files and folders where those are.
# shellcheck shell=bash disable=SC2207  # compgen -W gives words without spaces, split as meant

_dskutil_commands="ls info get cat list put rm mv cp label attr new convert check map repair undelete unpack pack screen help"

# The options of each command, and those that take a value.
_dskutil_options() {
  case $1 in
    ls) echo "-a --json --help" ;;
    info | check) echo "--json --help" ;;
    get) echo "-f -C -o --salvage --help" ;;
    put) echo "--as --type --mode --load --exec --replace --date --basic --autorun --help" ;;
    list) echo "-f -o --help" ;;
    unpack) echo "-f --salvage --help" ;;
    rm | pack | cp) echo "-f --help" ;;
    label) echo "--clear --help" ;;
    attr) echo "--hidden --visible --protected --unprotected --help" ;;
    new) echo "-f --samdos --dir-tracks --label --form --help" ;;
    convert) echo "-f --form --lossy --help" ;;
    map) echo "--svg --color --help" ;;
    screen) echo "-f -o --second-frame --help" ;;
    *) echo "--help" ;;
  esac
}
_dskutil_takes_value() {
  case $1 in
    -C | -o | --as | --type | --mode | --load | --exec | --dir-tracks | --label | --form | --svg | --color | --autorun | --date) return 0 ;;
  esac
  return 1
}

# What the argument in place `n` (0 the first after the command's options) of a command is:
# image, file, dir, or nothing to complete (a name inside the image).
_dskutil_argument_kind() {
  local command=$1 n=$2
  case $command in
    ls | info | check) echo image ;;
    put) if ((n == 0)); then echo image; else echo file; fi ;;
    unpack) if ((n == 0)); then echo image; elif ((n == 1)); then echo dir; fi ;;
    pack) if ((n == 0)); then echo dir; elif ((n == 1)); then echo image; fi ;;
    new | repair | map) if ((n == 0)); then echo image; fi ;;
    convert) if ((n <= 1)); then echo image; fi ;;
    mv | label) if ((n == 0)); then echo image; fi ;;
    # SRC, then names inside it and DEST, an image, last.
    cp) echo image ;;
    get | cat | list | rm | attr | undelete | screen) if ((n == 0)); then echo image; fi ;;
  esac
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
      file:* | *.dsk | *.mgt | *.img | *.sad | *.edsk | *.zip) COMPREPLY+=("$path") ;;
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
      -o | --svg) _dskutil_paths "$cur" file ;;
      --color) COMPREPLY=($(compgen -W "auto always never" -- "$cur")) ;;
      --type) COMPREPLY=($(compgen -W "code screen" -- "$cur")) ;;
      --mode) COMPREPLY=($(compgen -W "1 2 3 4" -- "$cur")) ;;
      --date) COMPREPLY=($(compgen -W "now" -- "$cur")) ;;
      --form) COMPREPLY=($(compgen -W "plain img sad edsk dsk" -- "$cur")) ;;
    esac
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_dskutil_options "$command")" -- "$cur"))
    return
  fi

  # Count the arguments before this one, passing over options and their values.
  local i n=0
  for ((i = 2; i < COMP_CWORD; ++i)); do
    if _dskutil_takes_value "${COMP_WORDS[i]}"; then
      ((++i))
    elif [[ ${COMP_WORDS[i]} != -* || ${COMP_WORDS[i]} == - ]]; then
      ((++n))
    fi
  done
  local kind
  kind=$(_dskutil_argument_kind "$command" "$n")
  if [[ -n $kind ]]; then _dskutil_paths "$cur" "$kind"; fi
}

complete -F _dskutil dskutil
