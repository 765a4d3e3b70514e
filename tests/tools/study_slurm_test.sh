#!/usr/bin/env bash
# The Slurm scripts quorlith-study writes, submitted to a real one-node Slurm cluster started for
# the test: the array's tasks are stopped by TERM to their batch shells (as a time limit's
# --signal stops them), requeue themselves, continue from their checkpoints, and the dependent
# job gathers the same results.csv as 'quorlith-study run'. Exit 77 (skipped) where Slurm is not
# installed. Arguments: quorlith-study, its quorlith-batch, the examples folder,
# tests/support/slurm-cluster.sh. Each run is 40 rows of K sweeps with a checkpoint every 10
# rows, K sized so that a run takes about 3 s with this quorlith-batch.
set -euo pipefail
study=$1
batch=$2
examples=$3
cluster=$4

# $scratch and $slurm_dir, removed (and the cluster stopped) when the test ends.
source "$(dirname "$cluster")/slurm-test-folders.sh"
fail() {
    echo "FAIL: $*" >&2
    for log in "$scratch"/slurm/slurm/*.out; do
        [[ -f $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

started=0
setup=$("$cluster" start "$slurm_dir" 4) || started=$?
if ((started == 77)); then
    echo "Slurm is not installed (Debian: slurmctld slurmd slurm-client munge): skipped"
    exit 77
fi
((started == 0)) || fail "the cluster did not start"
eval "$setup"

system=$examples/ising-ferromagnet-near-critical.quorlith
start=$(date +%s.%N)
"$batch" "$system" --sweeps 200 --out "$scratch/timing.quorlith"
every=$(awk -v start="$start" -v end="$(date +%s.%N)" \
    'BEGIN { k = int(200 / (end - start) * 3 / 40 + 0.5); print (k < 1 ? 1 : k) }')
cat >"$scratch/ising.toml" <<EOF
system = "$system"
sweeps = $((40 * every))
every = $every
seeds = [1, 2]
remake = true
checkpoint_every = $((10 * every))
[parameters]
c = [0.30, 0.46]
[set]
"Up-Down bond" = "c"
"Up-Up bond" = "-c"
"Down-Down bond" = "-c"
EOF
"$study" run "$scratch/ising.toml" --out "$scratch/reference" --jobs 4 2>/dev/null
"$study" gather "$scratch/reference" 2>/dev/null

"$study" slurm "$scratch/ising.toml" --out "$scratch/slurm" --runs-per-task 2 >/dev/null
submitted=$(cd "$scratch" && "$scratch/slurm/slurm/submit.sh")
read -r _ _ array _ _ _ _ gather <<<"$submitted"
[[ $array =~ ^[0-9]+$ && $gather =~ ^[0-9]+$ ]] || fail "submit.sh said: $submitted"

rows() {
    local f=$scratch/slurm/runs/$1/progress.csv
    [[ -f $f ]] && echo $(($(wc -l <"$f") - 1)) || echo 0
}
# Both tasks past their first checkpoint: stop them as a time limit would.
for _ in $(seq 600); do
    (($(rows c=0.3_seed=1) > 11 && $(rows c=0.46_seed=1) > 11)) && break
    sleep 0.1
done
(($(rows c=0.3_seed=1) > 11 && $(rows c=0.46_seed=1) > 11)) || fail "the tasks did not start"
scancel --batch --signal=TERM "$array"

job_state() {
    scontrol show job "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -1 | cut -d= -f2
}
for _ in $(seq 900); do
    state=$(job_state "$gather")
    [[ $state == COMPLETED || $state == FAILED || $state == CANCELLED ]] && break
    sleep 0.2
done
[[ $state == COMPLETED ]] || fail "the gathering job is $state"
restarts=$(scontrol show job "$array" | grep -o 'Restarts=[0-9]*' | cut -d= -f2 | sort -u | tr '\n' ' ')
[[ $restarts == "1 " ]] || fail "the array's tasks were restarted ${restarts}times, not once each"
resumed=$(grep -l '"resumed_at_sweep": [0-9]' "$scratch"/slurm/runs/*/record.json | wc -l)
((resumed >= 2)) || fail "$resumed runs continued from a checkpoint"
cmp "$scratch/reference/results.csv" "$scratch/slurm/results.csv" ||
    fail "the cluster's results differ from run's"
echo "Slurm study: 2 tasks stopped, requeued and continued; results.csv as run's"
