#!/bin/sh
# The terminal player plays a whole tournament alone with app/scripts/rounds.txt on a fresh data
# folder. What it prints must show the matching (count-down and waiting tiles), the rounds, the
# result popup with its prizes, and the lobby balance moved by exactly the prize less the entry fee.
# usage: vorn_rounds.sh VORN SCRIPT
vorn=$1
script=$2
fee=1000
d=$(mktemp -d) || exit 1
"$vorn" --data "$d" --script "$script" >"$d/out"
s=$?
cat "$d/out"
for want in 'Matching: "Matching players..."' 'MatchingTimer: ' 'Waiting1: ' 'RoundNo: "Round 1/10"' \
    'RoundNo: "Round 10/10"' '== popup ' ' chips, prize '; do
    grep -q -e "$want" "$d/out" || { echo "missing: $want"; s=1; }
done
# Chip amounts read without their grouping commas.
number() { tr -d ','; }
start=$(sed -n 's/^ *ChipAmount: "\([0-9,]*\)"$/\1/p' "$d/out" | head -n 1 | number)
final=$(sed -n 's/^ *ChipAmount: "\([0-9,]*\)"$/\1/p' "$d/out" | tail -n 1 | number)
prize=$(sed -n 's/^ *#[0-9]* Player: [0-9,]* chips, prize \([0-9,]*\)$/\1/p' "$d/out" | tail -n 1 | number)
if [ -z "$start" ] || [ -z "$final" ] || [ -z "$prize" ]; then
    echo "no balance or prize to compare: start '$start', final '$final', prize '$prize'"
    s=1
elif [ $((start - fee + prize)) -ne "$final" ]; then
    echo "the balance went from $start to $final; the fee $fee and the prize $prize make $((start - fee + prize))"
    s=1
fi
rm -rf "$d"
exit $s
