#!/usr/bin/env bash
# The folders of src/ form layers: each may include only itself and the folders its row below
# allows. The engine layer, src/platform, includes nothing but itself. The table is a graph with
# no loop, and so is what the code actually includes.
#
#   check_layering.sh ROOT [engine|folders]
#     engine   only: src/platform includes no game code
#     folders  only: every folder's includes keep to the table, and neither graph has a loop
#     (neither) both
set -u
root="$1"
mode="${2:-all}"

# folder -> the folders it may include besides itself, lowest layer first.
declare -A allowed=(
    [platform]=""
    [core]="platform"
    [effects]="platform core"
    [actor]="platform core"
    [combat]="platform core effects actor"
    [player]="platform core effects actor"
    [presentation]="platform core effects actor player"
    [ui]="platform core actor"
    [periphery]="platform core actor player presentation"
    [flow]="platform core effects actor player presentation ui"
    [app]="platform core effects actor combat player presentation ui periphery flow"
)

src="$root/src"
if [ ! -d "$src" ]; then echo "no src folder under $root"; exit 2; fi
status=0

# Every quoted include of the tree whose first path part is one of src's folders, as
# "from to file:line".
includes() {
    local dirs
    dirs=$(find "$src" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | paste -sd'|')
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"('"$dirs"')/' "$src" --include='*.h' --include='*.cpp' |
        sed -E 's#^'"$src"'/([^/:]+)/?([^:]*):([0-9]+):.*include[[:space:]]*"([^/"]+)/.*#\1 \4 src/\1/\2:\3#'
}

engine_check() {
    local bad
    bad=$(includes | awk '$1 == "platform" && $2 != "platform" { print $3 " includes " $2 "/" }')
    if [ -n "$bad" ]; then
        echo "src/platform includes game code:"
        echo "$bad"
        status=1
    else
        echo "ok: src/platform includes only the engine layer"
    fi
}

# The loops among the edges on stdin ("from to" lines), each as its folders in order and back to
# the first ("combat -> player -> combat"); nothing when there is none. A depth-first walk: an
# edge back into the path being walked closes a loop.
loops_of() {
    awk '
        NF == 2 { out[$1] = out[$1] " " $2; nodes[$1]; nodes[$2] }
        function walk(n,    k, m, i, to, path) {
            state[n] = 1; stack[++depth] = n
            m = split(out[n], to, " ")
            for (k = 1; k <= m; k++) {
                if (state[to[k]] == 1) {
                    for (i = 1; stack[i] != to[k]; i++);
                    path = stack[i]
                    for (i++; i <= depth; i++) path = path " -> " stack[i]
                    print path " -> " to[k]
                } else if (state[to[k]] == 0) walk(to[k])
            }
            depth--; state[n] = 2
        }
        END { for (n in nodes) if (state[n] == 0) walk(n) }' | sort -u | sed 's/^/  /'
}

folders_check() {
    local folder dir wrong=0
    for dir in "$src"/*/; do
        folder=$(basename "$dir")
        if [ -z "${allowed[$folder]+set}" ]; then
            echo "src/$folder is not in the layering table (tests/e2e/check_layering.sh): give it a row"
            wrong=1
        fi
    done

    local table_loop
    table_loop=$(for folder in "${!allowed[@]}"; do
        for to in ${allowed[$folder]}; do echo "$folder $to"; done
    done | loops_of)
    if [ -n "$table_loop" ]; then
        echo "the layering table has a loop between folders:"
        echo "$table_loop"
        wrong=1
    fi

    local edges
    edges=$(includes | awk '$1 != $2')
    local bad
    bad=$(echo "$edges" | while read -r from to place; do
        [ -z "$from" ] && continue
        [ -z "${allowed[$from]+set}" ] && continue # reported above
        case " ${allowed[$from]} " in *" $to "*) ;; *) echo "  $place: $from includes $to/" ;; esac
    done)
    if [ -n "$bad" ]; then
        echo "includes the layering table does not allow:"
        echo "$bad"
        wrong=1
    fi

    local code_loop
    code_loop=$(echo "$edges" | awk 'NF { print $1, $2 }' | sort -u | loops_of)
    if [ -n "$code_loop" ]; then
        echo "the includes make a loop between folders:"
        echo "$code_loop"
        wrong=1
    fi

    if [ "$wrong" = 0 ]; then
        echo "ok: every include between src folders keeps to the layering table, with no loop"
    else
        status=1
    fi
}

case "$mode" in
    engine) engine_check ;;
    folders) folders_check ;;
    all) engine_check; folders_check ;;
    *) echo "unknown mode '$mode' (engine, folders)"; exit 2 ;;
esac
exit "$status"
