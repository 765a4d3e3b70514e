#!/usr/bin/env bash
# A parameter study with quorlith-batch: every value of one parameter with every seed, one run
# each, named by its settings. Copy it and change what you like.
#
#   study.sh --system FILE --label NAME --values "V1 V2 ..." --seeds "S1 S2 ..." \
#            --sweeps N --every K --out DIR [--jobs J] [--task ID | --count] -- SETTING...
#
# Each SETTING is what quorlith-batch's --set takes, NAME=VALUE, with {} standing for the study's
# value: for the example Ising system, 'Up-Down bond={}' 'Up-Up bond=-{}' 'Down-Down bond=-{}'.
# Run ID (0 to runs - 1) takes value number ID / (number of seeds) and seed number
# ID % (number of seeds). Each run writes DIR/NAME=VALUE_seed=SEED.csv (the fraction of each
# pixel type after every K-th sweep) and DIR/NAME=VALUE_seed=SEED.quorlith (the final system).
# A run whose CSV is already there is skipped, so a study that stopped can be started again.
#
#   without --task   all runs, J at a time with GNU parallel (default J: one per core)
#   --task ID        run ID alone: what one task of a Slurm job array does
#   --count          print the number of runs, to size the job array
#
# quorlith-batch is $QUORLITH_BATCH, else the one on PATH, else build/batch/quorlith-batch of
# the checkout this script lies in.
set -euo pipefail

usage() {
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
}
fail() {
    echo "study.sh: $*" >&2
    exit 2
}

system= label= values= seeds= sweeps= every= out= jobs= task= count=no
forward=("$@")  # what each task is started with, --task and --count aside
while (($#)); do
    case $1 in
        --system) system=${2?}; shift 2 ;;
        --label) label=${2?}; shift 2 ;;
        --values) values=${2?}; shift 2 ;;
        --seeds) seeds=${2?}; shift 2 ;;
        --sweeps) sweeps=${2?}; shift 2 ;;
        --every) every=${2?}; shift 2 ;;
        --out) out=${2?}; shift 2 ;;
        --jobs) jobs=${2?}; shift 2 ;;
        --task) task=${2?}; shift 2 ;;
        --count) count=yes; shift ;;
        --) shift; break ;;
        -h | --help) usage ;;
        *) fail "unknown argument '$1' (see --help)" ;;
    esac
done
settings=("$@")
read -r -a valueList <<<"$values"
read -r -a seedList <<<"$seeds"

# Values, seeds and the label become file names: only plain numbers and words.
number='^-?[0-9]+([.][0-9]+)?([eE][-+]?[0-9]+)?$'
[[ -n $system && -n $label && -n $sweeps && -n $every && -n $out ]] ||
    fail "--system, --label, --sweeps, --every and --out are needed (see --help)"
[[ $label =~ ^[A-Za-z0-9.-]+$ ]] || fail "--label must be letters, digits, '.' or '-', not '$label'"
((${#valueList[@]} > 0 && ${#seedList[@]} > 0)) || fail "--values and --seeds need one or more each"
((${#settings[@]} > 0)) || fail "no SETTING after -- (see --help)"
for v in "${valueList[@]}"; do
    [[ $v =~ $number ]] || fail "a value must be a plain number, not '$v'"
done
for s in "${seedList[@]}"; do
    [[ $s =~ ^[0-9]+$ ]] || fail "a seed must be a whole number, not '$s'"
done
runs=$((${#valueList[@]} * ${#seedList[@]}))

if [[ $count == yes ]]; then
    echo "$runs"
    exit 0
fi

if [[ -z $task ]]; then
    command -v parallel >/dev/null || fail "GNU parallel is not installed (Debian: parallel)"
    [[ -f $system ]] || fail "no system file '$system'"
    mkdir -p -- "$out"
    # Each task gets this script's own arguments; printf %q keeps them whole through parallel's
    # shell and hides the study's {} from parallel's own replacement.
    seq 0 $((runs - 1)) | parallel --halt soon,fail=1 ${jobs:+--jobs "$jobs"} \
        "$(printf '%q ' "$0" "${forward[@]:0:$((${#forward[@]} - ${#settings[@]} - 1))}" --task) {} -- $(printf '%q ' "${settings[@]}")"
    exit
fi

[[ $task =~ ^[0-9]+$ ]] && ((task < runs)) || fail "--task must be 0 to $((runs - 1)), not '$task'"
value=${valueList[task / ${#seedList[@]}]}
seed=${seedList[task % ${#seedList[@]}]}
name="$label=${value}_seed=$seed"
if [[ -f $out/$name.csv ]]; then
    exit 0
fi

batch=${QUORLITH_BATCH:-$(command -v quorlith-batch || true)}
if [[ -z $batch ]]; then
    batch=$(cd "$(dirname "$0")/../.." && pwd)/build/batch/quorlith-batch
fi
setArgs=()
for s in "${settings[@]}"; do
    setArgs+=(--set "${s//\{\}/$value}")
done
mkdir -p -- "$out"
partial="$out/.$name.csv.part"
trap 'rm -f -- "$partial"' EXIT
"$batch" "$system" --sweeps "$sweeps" --every "$every" --seed "$seed" --quiet \
    "${setArgs[@]}" --out "$out/$name.quorlith" >"$partial"
mv -- "$partial" "$out/$name.csv"
