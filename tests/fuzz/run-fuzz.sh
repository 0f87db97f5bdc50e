#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs a fuzzer over its seed corpus for a while.
#   run-fuzz.sh FUZZER SEED_FOLDER WORK_FOLDER SECONDS
# New inputs it finds stay in WORK_FOLDER/corpus for the next run; a crashing input
# lands in WORK_FOLDER as crash-* (reproduce with: FUZZER WORK_FOLDER/crash-...).
set -eu
fuzzer=$1
seeds=$2
work=$3
seconds=$4
mkdir -p "$work/corpus"
echo "fuzzing $(basename "$fuzzer") for ${seconds}s from $(ls "$seeds" | wc -l) seeds and $(ls "$work/corpus" | wc -l) earlier finds"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$seeds"
