#!/usr/bin/env bash
# The study scripts of examples/studies on a tiny grid: GNU parallel and Slurm array tasks give
# the same runs, named by their settings; a study started again skips what is done; bad values
# are refused; the plotting script draws the runs. Arguments: the quorlith-batch to use, the
# checkout's top folder.
set -euo pipefail
export QUORLITH_BATCH=$1
top=$2
studies=$top/examples/studies
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

grid=(--system "$top/examples/ising-ferromagnet-near-critical.quorlith" --label c
      --values "0.3 0.5" --seeds "1 2" --sweeps 20 --every 10)
settings=(-- 'Up-Down bond={}' 'Up-Up bond=-{}' 'Down-Down bond=-{}')

[[ $("$studies/study.sh" "${grid[@]}" --out "$scratch/p" --count "${settings[@]}") == 4 ]] ||
    fail "--count is not 4"

"$studies/study.sh" "${grid[@]}" --out "$scratch/p" --jobs 2 "${settings[@]}"
expected="c=0.3_seed=1.csv c=0.3_seed=1.quorlith c=0.3_seed=2.csv c=0.3_seed=2.quorlith c=0.5_seed=1.csv c=0.5_seed=1.quorlith c=0.5_seed=2.csv c=0.5_seed=2.quorlith"
[[ $(cd "$scratch/p" && ls -A | tr '\n' ' ') == "$expected " ]] ||
    fail "parallel runs: $(ls -A "$scratch/p" | tr '\n' ' ')"
for f in "$scratch"/p/*.csv; do
    [[ $(head -1 "$f") == "sweep,Up,Down,energy,unlike" && $(wc -l <"$f") == 4 ]] || fail "$f: $(cat "$f")"
done
cmp -s "$scratch/p/c=0.3_seed=1.csv" "$scratch/p/c=0.3_seed=2.csv" && fail "two seeds, one run"
cmp -s "$scratch/p/c=0.3_seed=1.quorlith" "$scratch/p/c=0.5_seed=1.quorlith" &&
    fail "two couplings, one run"

# As Slurm runs it: one task per run, from a copy of the batch file, in the submit folder.
cp "$studies/slurm-study.sbatch" "$scratch/spooled.sbatch"
for task in 0 1 2 3; do
    (cd "$scratch" && SLURM_ARRAY_TASK_ID=$task SLURM_SUBMIT_DIR=$top \
        bash spooled.sbatch "${grid[@]}" --out "$scratch/s" "${settings[@]}")
done
for f in "$scratch"/p/*; do
    cmp "$f" "$scratch/s/$(basename "$f")" || fail "Slurm task and parallel differ: $f"
done

# Started again, a study leaves the runs it has alone.
touch -d '2001-01-01' "$scratch"/p/*.csv
"$studies/study.sh" "${grid[@]}" --out "$scratch/p" "${settings[@]}"
[[ -z $(find "$scratch/p" -name '*.csv' -newer "$studies/study.sh") ]] || fail "done runs were run again"

# Values and seeds become file names: only plain numbers.
for bad in "--values 0.3;rm" "--values ../x" "--seeds 1x"; do
    read -r option value <<<"$bad"
    if "$studies/study.sh" "${grid[@]}" "$option" "$value" --out "$scratch/bad" "${settings[@]}" 2>"$scratch/err"; then
        fail "accepted $bad"
    fi
done
[[ ! -e $scratch/bad ]] || fail "a refused study wrote $(ls -A "$scratch/bad")"

# A run that fails leaves no CSV behind, so that it is run again next time.
if "$studies/study.sh" "${grid[@]}" --out "$scratch/f" -- 'No such rule={}' 2>"$scratch/err"; then
    fail "a study with a bad --set succeeded"
fi
[[ ! -e $scratch/f || -z $(ls -A "$scratch/f") ]] || fail "a failed run left $(ls -A "$scratch/f")"

table=$(/usr/bin/python3 "$studies/plot-study.py" "$scratch/p" --type Up --order-parameter \
    --out "$scratch/study.png" 2>"$scratch/err")
[[ $(echo "$table" | head -1) == "c,mean,spread,seeds" && $(echo "$table" | wc -l) == 3 ]] ||
    fail "plot table: $table"
[[ $(echo "$table" | cut -d, -f4 | tail -2 | tr '\n' ' ') == "2 2 " ]] || fail "seeds: $table"
[[ $(head -c 8 "$scratch/study.png" | od -An -c | tr -d ' ') == '211PNG\r\n032\n' ]] ||
    fail "no PNG figure"
echo "study scripts: ok"
