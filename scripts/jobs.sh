#!/bin/sh
# Prints how many build jobs the commands run at once: JOBS from the environment when it is
# set, else the number of cores. The test command runs three times as many tests, since they
# mostly wait on Wine.
set -eu
jobs=${JOBS:-$(nproc)}
case $jobs in
'' | *[!0-9]* | 0*)
    echo "JOBS must be a whole number from 1 up, not '$jobs'" >&2
    exit 1
    ;;
esac
echo "$jobs"
