#!/bin/sh
# Runs the scripted NiuNiu round on a fresh data folder and checks what it printed: the user's bet,
# the hands face up with their patterns, the user's result (+N, -N, or 0 for a tie), and the lobby balance after
# leaving moved by exactly that result.
# Usage: niuniu_round_check.sh VORN SCRIPT
vorn=$1
script=$2
d=$(mktemp -d) || exit 1
sh "$(dirname "$0")/run_walk.sh" "$vorn" "$script" "$d/out"
s=$?
cat "$d/out"
fail() { echo "niuniu round: $*"; s=1; }

# The seat that bet 200 is the user's; its name finds the result line.
name=$(sed -n 's/^ *Seat[0-9]*: \([^,]*\), [0-9,]* chips, bet 200$/\1/p' "$d/out" | head -n 1)
[ -n "$name" ] || fail "no seat with the bet of 200"
grep -q '\[BetCurrent "Bet ' "$d/out" || fail "no bet panel"
grep -q '^ *CardPanel: "' "$d/out" || fail "no pattern on the card panel"
hands=$(grep -c 'result [+-]\{0,1\}[0-9,]*; [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* "[^"]*"' "$d/out")
[ "$hands" -ge 2 ] || fail "no hands face up with their patterns and results"
grep 'result [+-]\{0,1\}[0-9,]*;.* back' "$d/out" && fail "a hand still face down at the results"
result=$(sed -n "s/^ *Seat[0-9]*: $name, \\(\\(Won [-+0-9,]*\\|Lost [-+0-9,]*\\|Tie\\), \\)\\{0,1\\}[0-9,]* chips, result \\([+-]\\{0,1\\}[0-9,]*\\); .*/\\3/p" "$d/out" |
         tail -n 1 | tr -d ',+')
[ -n "$result" ] || fail "no result (+N, -N or 0 for a tie) for $name"
# The seat may have dealt a round (no bet, nothing printed) before the one it bet in: what that
# round brought is the chips at the bet less the bring-in.
first=$(sed -n 's/^ *ChipAmount: "\([0-9,]*\)"$/\1/p' "$d/out" | head -n 1 | tr -d ,)
last=$(sed -n 's/^ *ChipAmount: "\([0-9,]*\)"$/\1/p' "$d/out" | tail -n 1 | tr -d ,)
bringin=$(sed -n 's/^ *AmountText: "\([0-9,]*\)"$/\1/p' "$d/out" | tail -n 1 | tr -d ,)
atbet=$(sed -n "s/^ *Seat[0-9]*: $name, \([0-9,]*\) chips, [0-9]* s to act, betting$/\1/p" "$d/out" |
        tail -n 1 | tr -d ,)
if [ -n "$result" ] && [ -n "$first" ] && [ -n "$last" ] && [ -n "$bringin" ] && [ -n "$atbet" ]; then
    want=$((first + atbet - bringin + result))
    [ "$last" -eq "$want" ] || fail "lobby balance $last after the round, expected $want"
else
    fail "no lobby balance before and after the round, no bring-in or no chips at the bet"
fi
rm -rf "$d"
exit $s
