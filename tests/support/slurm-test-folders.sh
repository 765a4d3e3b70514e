# Sourced by the tests that start a private Slurm cluster, with $cluster naming slurm-cluster.sh:
# makes $scratch, a scratch folder, and $slurm_dir, an unused short path for the cluster's folder,
# and when the test ends stops that cluster and removes both.
scratch=$(mktemp -d)
slurm_dir=$(mktemp -d /tmp/qsl.XXXXXX)
rmdir "$slurm_dir"
cleanup() {
    "$cluster" stop "$slurm_dir" >/dev/null 2>&1 || true
    rm -rf -- "$scratch" "$slurm_dir"
}
trap cleanup EXIT
# A test killed from outside (ctest's timeout sends KILL) runs no trap: a watcher in a session of
# its own stops the cluster and removes the folders once the test's shell is gone.
setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
                "$2" stop "$3" >/dev/null 2>&1; rm -rf -- "$3" "$4"' \
    watcher $$ "$cluster" "$slurm_dir" "$scratch" </dev/null >/dev/null 2>&1 &
