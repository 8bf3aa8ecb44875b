# Shared by the benchmark scripts: source it from bench/NAME/run.sh.

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Nanoseconds since the epoch.
now() { date +%s%N; }

# The median and the largest of the numbers given as arguments.
median_of() { printf '%s\n' "$@" | median; }
largest_of() { printf '%s\n' "$@" | sort -n | tail -1; }

# A over B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# require_built NAME PROGRAM...: stops the benchmark NAME when a program it runs is missing.
require_built() {
    local name=$1 program
    shift
    for program in "$@"; do
        if [ ! -x "$program" ]; then
            echo "$name: $program is not built (configure with -DZORVELTA_BENCH=ON)" >&2
            exit 1
        fi
    done
}

# Sets $work to a fresh folder removed on exit, with the program's scratch folder inside it.
make_workdir() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -m 700 "$work/scratch"
    export ZORVELTA_SCRATCH_DIR=$work/scratch
}

# corpus_pictures FOLDER EXT...: sets $pictures to the folder's files with those extensions, sorted.
corpus_pictures() {
    local folder=$1 ext
    shift
    local names=()
    for ext in "$@"; do names+=(-o -iname "*.$ext"); done
    mapfile -t pictures < <(find "$folder" -maxdepth 1 -type f \( "${names[@]:1}" \) | sort)
}

# codec_floor_seconds NAME FLOOR: the seconds the codec floor program FLOOR takes to decode and
# encode $pictures into $work/floor, as it reports them; stops the benchmark NAME when it fails.
codec_floor_seconds() {
    local name=$1 floor=$2
    rm -rf "$work/floor" && mkdir "$work/floor"
    if ! "$floor" "$work/floor" "${pictures[@]}" >"$work/floor.log" 2>&1; then
        echo "$name: the codec floor failed:" >&2
        cat "$work/floor.log" >&2
        exit 1
    fi
    awk '$1 == "seconds" {print $2}' "$work/floor.log"
}

# The wall milliseconds of the decode + encode floor program ($qtpipe, two threads) over the
# corpus ($corpus), into $work/floor; arguments go to the program (--width, --quality...).
qtpipe_floor_ms() {
    rm -rf "$work/floor" && mkdir "$work/floor"
    local start end
    start=$(now)
    "$qtpipe" --mode floor --threads 2 "$@" "$corpus" "$work/floor" 2>/dev/null
    end=$(now)
    echo $(((end - start) / 1000000))
}
