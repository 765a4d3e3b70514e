#!/usr/bin/env bash
# One run of a study.sh grid per task of a Slurm job array. From the checkout's top folder:
#
#   args=(--system examples/ising-ferromagnet-near-critical.quorlith --label c
#         --values "0.30 0.34 0.38 0.42 0.46" --seeds "1 2 3 4" --sweeps 4000 --every 20
#         --out studies/ising -- 'Up-Down bond={}' 'Up-Up bond=-{}' 'Down-Down bond=-{}')
#   runs=$(examples/studies/study.sh --count "${args[@]}")
#   sbatch --array=0-$((runs - 1)) examples/studies/slurm-study.sbatch "${args[@]}"
#
# Slurm runs a copy of this file, so study.sh is found from the folder sbatch was called in
# (or $QUORLITH_STUDY). A task whose run is done already does nothing: resubmit after a failure.
#SBATCH --job-name=quorlith-study
#SBATCH --cpus-per-task=1
#SBATCH --mem=256M
#SBATCH --time=01:00:00
#SBATCH --output=slurm-%A_%a.out
set -euo pipefail
: "${SLURM_ARRAY_TASK_ID:?submit with sbatch --array=0-N}"
exec "${QUORLITH_STUDY:-${SLURM_SUBMIT_DIR:-.}/examples/studies/study.sh}" \
    --task "$SLURM_ARRAY_TASK_ID" "$@"
