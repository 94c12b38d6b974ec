#!/bin/sh
# Runs a scripted walk on a fresh data folder and leaves what it printed in OUT; its exit status is
# the terminal player's. A walk that sits at a table plays against bots on the wall clock: a user who
# deals the first round can lose the whole bring-in (the rules allow it), stand up with too little
# left to sit again or too little to bet, and the script, which cannot branch, waits for a bet panel
# that never comes or taps one that takes no bet. Only such a walk is run again (at most three
# runs), each on a new data folder.
# usage: run_walk.sh VORN SCRIPT OUT
vorn=$1
script=$2
out=$3
run=1
while :; do
    d=$(mktemp -d) || exit 1
    "$vorn" --data "$d" --script "$script" >"$out" 2>&1
    s=$?
    rm -rf "$d"
    [ "$s" -ne 0 ] && [ "$run" -lt 3 ] && grep -q -e "^until: no '\[BetCurrent' on the screen" -e "BetPanel: .*no bet possible" "$out" || break
    echo "run $run: the seat lost too much of its bring-in as the first dealer to bet; once more"
    run=$((run + 1))
done
exit $s
