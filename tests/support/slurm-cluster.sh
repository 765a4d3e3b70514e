#!/usr/bin/env bash
# A private one-node Slurm cluster for tests, run as the calling user in one folder:
#
#   slurm-cluster.sh start DIR [CPUS]   start munged, slurmctld and slurmd; prints the line
#                                       export SLURM_CONF=DIR/etc/slurm.conf
#   slurm-cluster.sh stop DIR           stop that cluster and every job process it started
#
# DIR must be an empty or missing folder with a short path (munge's socket path has a limit of
# 108 bytes). Clients (sbatch, squeue, scontrol) find the cluster only through SLURM_CONF. Exit
# status 77 when Slurm or munge is not installed (Debian: slurmctld slurmd slurm-client munge).
# Every process of a cluster carries QUORLITH_SLURM_INSTANCE=DIR in its environment, so that
# stopping one cluster never touches another.
set -euo pipefail

usage() {
    echo "usage: slurm-cluster.sh start DIR [CPUS] | stop DIR" >&2
    exit 2
}
(($# >= 2)) || usage
action=$1
dir=$2

instance_pids() {
    # The processes whose environment names this instance (only ours can be read as non-root),
    # in one scan: environ files that cannot be read, or whose process ended meanwhile, are
    # passed over (grep then exits 2).
    local marker="QUORLITH_SLURM_INSTANCE=$dir"
    grep -lszxF -- "$marker" /proc/[0-9]*/environ | cut -d/ -f3 || true
}

descendants() {
    # Every process below the given ones, from the parent links in /proc.
    ps -e -o pid=,ppid= | awk -v roots="$*" '
        { parent[$1] = $2 }
        END {
            n = split(roots, r, " "); for (k = 1; k <= n; ++k) keep[r[k]] = 1
            do { grew = 0; for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; grew = 1 } } while (grew)
            for (p in keep) print p
        }'
}

stop_cluster() {
    local pids steps pid
    # Jobs outlive slurmd and scancel waits KillWait: end the job steps and everything below
    # them first, then the daemons.
    steps=()
    for pid in $(instance_pids); do
        [[ $(cat "/proc/$pid/comm" 2>/dev/null) == slurmstepd ]] && steps+=("$pid")
    done
    if ((${#steps[@]})); then
        for pid in $(descendants "${steps[@]}"); do
            kill -KILL "$pid" 2>/dev/null || true
        done
    fi
    for pid in $(instance_pids); do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for _ in $(seq 50); do
        pids=$(instance_pids)
        [[ -z $pids ]] && return 0
        sleep 0.1
    done
    for pid in $pids; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    sleep 0.2
    [[ -z $(instance_pids) ]]
}

listening() {
    # Whether something accepts connections on port $1 of 127.0.0.1.
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        if ! listening "$port"; then
            echo "$port"
            return
        fi
    done
}

start_munged() {
    # munged of the cluster in $dir, started through the command words given (the mark).
    "$@" munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
        --seed-file="$dir/munge/munge.seed" </dev/null >>"$dir/log/munged.log" 2>&1
}

start_cluster() {
    local cpus=$1 user memory attempt
    for program in munged mungekey slurmctld slurmd sinfo; do
        if ! command -v "$program" >/dev/null && [[ ! -x /usr/sbin/$program ]]; then
            echo "slurm-cluster.sh: $program is not installed (Debian: slurmctld slurmd slurm-client munge)" >&2
            exit 77
        fi
    done
    export PATH=$PATH:/usr/sbin
    if [[ -e $dir && -n $(ls -A "$dir") ]]; then
        echo "slurm-cluster.sh: $dir is not empty" >&2
        exit 2
    fi
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if ((${#dir} > 72)); then
        echo "slurm-cluster.sh: $dir is too long for munge's socket (72 characters at most)" >&2
        exit 2
    fi
    mkdir -p "$dir"/{etc,munge,state,spool,run,log}
    local mark=(env "QUORLITH_SLURM_INSTANCE=$dir")
    user=$(id -un)
    memory=$(awk '/MemTotal/ { print int($2 / 1024) }' /proc/meminfo)

    mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null 2>&1
    chmod 600 "$dir/munge/munge.key"
    start_munged "${mark[@]}"

    for attempt in 1 2 3 4 5; do
        local ctld_port slurmd_port
        ctld_port=$(free_port)
        slurmd_port=$(free_port)
        cat >"$dir/etc/slurm.conf" <<EOF
ClusterName=quorlith-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket,cred_expire=10
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=batch_sched_delay=0,sched_interval=1,bf_interval=1
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=node0 NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory
PartitionName=debug Nodes=node0 Default=YES MaxTime=INFINITE State=UP
EOF
        export SLURM_CONF=$dir/etc/slurm.conf
        "${mark[@]}" slurmctld -f "$SLURM_CONF" </dev/null >>"$dir/log/slurmctld.out" 2>&1 || true
        # A port taken meanwhile ends slurmctld at once: try other ports.
        for _ in $(seq 50); do
            listening "$ctld_port" && break
            sleep 0.1
        done
        if listening "$ctld_port"; then
            break
        fi
        stop_cluster || true
        if ((attempt == 5)); then
            echo "slurm-cluster.sh: slurmctld did not start (see $dir/log)" >&2
            exit 1
        fi
        start_munged "${mark[@]}"
    done
    "${mark[@]}" slurmd -f "$SLURM_CONF" -N node0 </dev/null >>"$dir/log/slurmd.out" 2>&1
    for _ in $(seq 100); do
        if [[ $(sinfo -h -N -o '%T' 2>/dev/null) == idle ]]; then
            echo "export SLURM_CONF=$SLURM_CONF"
            return
        fi
        sleep 0.1
    done
    echo "slurm-cluster.sh: the node did not become idle (see $dir/log)" >&2
    stop_cluster || true
    exit 1
}

case $action in
    start) start_cluster "${3:-4}" ;;
    stop)
        dir=$(cd "$dir" 2>/dev/null && pwd || echo "$dir")
        stop_cluster
        ;;
    *) usage ;;
esac
