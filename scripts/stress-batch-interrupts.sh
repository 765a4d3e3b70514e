#!/usr/bin/env bash
# Stress run: N runs of quorlith-batch interrupted at random moments by a signal; after each,
# nothing but the targets may stand beside them, and each target is either the old file or the
# complete new one (the same bytes as an uninterrupted run).
# Not a test (it runs for minutes); a check to run by hand after changing how the runner writes.
# usage: scripts/stress-batch-interrupts.sh BATCH_EXE SIGNAL N   (for example build/batch/quorlith-batch KILL 100)
set -u
exe=$(realpath "$1"); sig=$2; n=$3
example=$(realpath "$(dirname "$0")/../examples/ising-ferromagnet-near-critical.quorlith")
work=$(mktemp -d /tmp/stress.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$example" "$work/in.quorlith"
cd "$work"
args=(in.quorlith --sweeps 6000 --every 100 --seed 3)
# the reference: one uninterrupted run
"$exe" "${args[@]}" --out ref.quorlith --png ref.png --frames refframes --frame-every 1000 >ref.csv || exit 1
mkdir old; cp in.quorlith old/out.quorlith; printf 'old picture' > old/out.png
leftover=0; bad=0; killed=0; finished=0; removedlater=0
for ((k = 0; k < n; k++)); do
    rm -rf t; mkdir t; cp old/out.quorlith old/out.png t/
    delay=$(awk -v s=$RANDOM 'BEGIN{srand(s); printf "%.3f", rand()*0.9}')
    ( cd t && exec "$exe" "../in.quorlith" "${args[@]:1}" --out out.quorlith --png out.png --frames fr --frame-every 1000 >out.csv 2>err.txt ) &
    pid=$!
    sleep "$delay"
    kill -s "$sig" "$pid" 2>/dev/null && killed=$((killed + 1))
    wait "$pid"; rc=$?
    [[ $rc == 0 ]] && finished=$((finished + 1))
    # what stands beside the targets, besides them and the run's own csv/err
    extra=$(cd t && find . -mindepth 1 \( -name 'out.quorlith' -o -name 'out.png' -o -name 'out.csv' -o -name 'err.txt' -o -path './fr' -o -path './fr/frame-[0-9][0-9][0-9][0-9][0-9][0-9].png' \) -prune -o -print)
    if [[ -n "$extra" ]]; then
        leftover=$((leftover + 1)); echo "run $k ($sig after ${delay}s, rc $rc) left: $extra"
        # a later run to the same target must remove a dead process's temporaries
        ( cd t && "$exe" ../in.quorlith --sweeps 1 --out out2.quorlith >/dev/null 2>&1; "$exe" ../in.quorlith --sweeps 1 --out out.quorlith >/dev/null 2>&1 )
        still=$(cd t && find . -name '.*tmp*')
        [[ -z "$still" ]] && removedlater=$((removedlater + 1)) || echo "   still there after a later run: $still"
        continue
    fi
    for f in out.quorlith out.png; do
        if ! cmp -s "t/$f" "old/$f" && ! cmp -s "t/$f" "ref${f#out}"; then
            bad=$((bad + 1)); echo "run $k ($sig after ${delay}s, rc $rc): $f is neither old nor new"
        fi
    done
done
echo "signal $sig: $n runs, $killed signalled, $finished finished, $leftover left files ($removedlater of them removed by a later run), $bad targets neither old nor new"
