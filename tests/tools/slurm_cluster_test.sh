#!/usr/bin/env bash
# tests/support/slurm-cluster.sh when slurmctld never starts listening (here a slurmctld that
# exits at once, first on the PATH): start gives up after its five attempts with exit status 1
# and leaves no process of the instance behind, munged included. Exit 77 (skipped) where munge is
# not installed. Argument: tests/support/slurm-cluster.sh.
set -euo pipefail
cluster=$1

# $scratch and $slurm_dir, removed (and the cluster stopped) when the test ends.
source "$(dirname "$cluster")/slurm-test-folders.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir "$scratch/bin"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/slurmctld"
chmod +x "$scratch/bin/slurmctld"
status=0
PATH=$scratch/bin:$PATH "$cluster" start "$slurm_dir" 2>"$scratch/stderr" >/dev/null || status=$?
if ((status == 77)); then
    echo "munge or Slurm is not installed (Debian: slurmctld slurmd slurm-client munge): skipped"
    exit 77
fi
((status == 1)) || fail "start exited with $status, not 1: $(cat "$scratch/stderr")"
grep -q "slurmctld did not start" "$scratch/stderr" || fail "start said: $(cat "$scratch/stderr")"
# munged was started for every attempt (its log holds a line of each start), and none is left.
starts=$(grep -c "Starting munge" "$slurm_dir/log/munged.log" || true)
((starts >= 5)) || fail "munged started $starts times, not once an attempt"
left=$(grep -lszxF -- "QUORLITH_SLURM_INSTANCE=$slurm_dir" /proc/[0-9]*/environ | cut -d/ -f3 || true)
[[ -z $left ]] || fail "processes of the instance left behind: $(ps -o pid=,args= -p "${left//$'\n'/,}")"
echo "slurm-cluster.sh: gave up after five attempts, nothing left running"
