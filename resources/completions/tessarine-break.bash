# bash completion for tessarine-break

_tessarine_break()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --order) COMPREPLY=($(compgen -W "rows columns" -- "$cur")); return ;;
        --partial) COMPREPLY=($(compgen -W "drop keep" -- "$cur")); return ;;
        --align) COMPREPLY=($(compgen -W "bottom center top-left" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "bmp png" -- "$cur")); return ;;
        --atlas-format) COMPREPLY=($(compgen -W "json-hash json-array godot tiled libgdx starling" -- "$cur")); return ;;
        --animations) COMPREPLY=($(compgen -W "rows columns" -- "$cur")); return ;;
        -o|--out) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --atlas|--animate) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        -W|--width|-H|--height|-p|--pattern|-s|--start|--offset|--gap|--grid|--skip-cells|--guesses|--merge|--compression|--animation|--fps)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-h --help --version -W --width -H --height -o --out -p --pattern -s --start
            -n --dry-run -q --quiet --offset --gap --grid --order --partial --skip-empty --skip-cells
            --keep-numbers --detect --guesses --auto --sprites --merge --align --format --compression --atlas
            --atlas-format --animation --animations --fps --sync -r --recursive --json --trim --own-size --dedupe --animate --gif-frames" -- "$cur"))
        return
    fi
    # Sheets and folders of sheets.
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -X '!*.@(bmp|BMP|png|PNG)' -- "$cur") $(compgen -d -- "$cur"))
}
complete -F _tessarine_break tessarine-break
