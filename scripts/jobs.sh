#!/bin/sh
# Prints how many build jobs the commands run at once: JOBS from the environment when it is
# set, else the number of cores. The test command runs three times as many tests, since they
# mostly wait on Wine.
set -eu
jobs=${JOBS:-$(nproc)}
# ninja and ctest read their job count as a C int, and the test command hands ctest three
# times JOBS: a larger number would fail in ninja, or wrap in ctest, long after this check.
largest=715827882
refuse() {
    echo "JOBS must be a whole number from 1 to $largest, not '$jobs'" >&2
    exit 1
}
case $jobs in
'' | *[!0-9]*) refuse ;;
esac
# Leading zeros go before the size check (007 is 7), and ninja would read 0 as no limit.
count=$jobs
while [ "${count#0}" != "$count" ]; do
    count=${count#0}
done
# Compared as text first: a number of more digits than the limit is past what the shell's
# arithmetic may hold.
if [ -z "$count" ] || [ "${#count}" -gt "${#largest}" ] || [ "$count" -gt "$largest" ]; then
    refuse
fi
echo "$count"
