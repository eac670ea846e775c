#!/bin/bash
# Loads tessarine-break's completions in bash, zsh and fish, and asks each for
# the choices of an option and the options that start alike. A shell that is
# not installed is skipped (status 77); at least bash always runs.
# Usage: check_completions.sh COMPLETIONS_DIR
set -u
dir=$1
fail() { echo "FAIL: $*"; exit 1; }

got=$(bash -c "source '$dir/tessarine-break.bash'
    COMP_WORDS=(tessarine-break --order ''); COMP_CWORD=2; _tessarine_break; echo \${COMPREPLY[*]}
    COMP_WORDS=(tessarine-break --atlas-f); COMP_CWORD=1; _tessarine_break; echo \${COMPREPLY[*]}
    COMP_WORDS=(tessarine-break --atlas-format ''); COMP_CWORD=2; _tessarine_break; echo \${COMPREPLY[*]}")
[ "$got" = "rows columns
--atlas-format
json-hash json-array godot tiled libgdx starling" ] || fail "bash gave: $got"

skipped=0
if command -v fish > /dev/null; then
    got=$(fish -c "source '$dir/tessarine-break.fish'; complete -C'tessarine-break --align '" | cut -f1 | tr '\n' ' ')
    [ "$got" = "bottom center top-left " ] || fail "fish gave: $got"
    got=$(fish -c "source '$dir/tessarine-break.fish'; complete -C'tessarine-break --anim'" | cut -f1 | tr '\n' ' ')
    [ "$got" = "--animate --animation --animations " ] || fail "fish gave: $got"
else
    echo "fish is not installed"; skipped=1
fi

if command -v zsh > /dev/null; then
    # compinit registers the function by its #compdef line; the function must parse.
    zsh -n "$dir/_tessarine-break" || fail "zsh cannot parse _tessarine-break"
    got=$(zsh -fc "fpath=('$dir' \$fpath); autoload -Uz compinit; compinit -u -D; print \${_comps[tessarine-break]}")
    [ "$got" = "_tessarine-break" ] || fail "zsh registered: $got"
else
    echo "zsh is not installed"; skipped=1
fi
[ $skipped = 0 ] || exit 77
echo "completions load in bash, zsh and fish"
