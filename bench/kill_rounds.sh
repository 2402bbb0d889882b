#!/usr/bin/env bash
# Kills the program, or its office, at random moments during bursts of register actions, ROUNDS
# times (50 unless given), and checks after each round that every action that answered is in the
# register at the next start and that no office outlived its program.
#
#   bash bench/kill_rounds.sh [ROUNDS] [BUILD_FOLDER]
set -u
rounds=${1:-50}
build=${2:-$(dirname "$0")/../build}
tool="$build/tests/register_actions"
[ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/share/orderdesk/documents/база_данных.xls" "$work/register.xls"
log="$work/actions.log"
: > "$log"

# The offices a program started carry its process id in their profile's name. ([o] keeps grep
# from finding itself.)
office_pids() { grep -l -a "[o]rderdesk-office-$1-" /proc/[0-9]*/cmdline 2>/dev/null | cut -d/ -f3; }
offices_of() { office_pids "$1" | wc -l; }
done_count() { grep -c '^done ' "$log"; }

faults=0 stray=0 replayed=0 office_rounds=0 program_rounds=0
for round in $(seq 1 "$rounds"); do
    if (( round % 2 )); then kind=program; count=0; else kind=office; count=30; fi
    before=$(done_count)
    wait_for=$(( before + 1 + RANDOM % 15 ))
    "$tool" act "$work/register.xls" "$log" "$round" "$count" 2>>"$work/notices" &
    pid=$!
    for _ in $(seq 1 3000); do
        (( $(done_count) >= wait_for )) && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.02
    done
    if [ "$kind" = program ]; then
        program_rounds=$((program_rounds + 1))
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        for _ in $(seq 1 100); do (( $(offices_of "$pid") == 0 )) && break; sleep 0.1; done
        if (( $(offices_of "$pid") > 0 )); then stray=$((stray + 1)); echo "round $round: an office outlived its program"; fi
    else
        office_rounds=$((office_rounds + 1))
        # The actions answer before the register's office has started: it is waited for.
        for _ in $(seq 1 3000); do (( $(offices_of "$pid") > 0 )) && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
        for p in $(office_pids "$pid"); do
            kill -KILL "$p" 2>/dev/null
        done
        if ! wait "$pid"; then faults=$((faults + 1)); echo "round $round: the program did not go on after its office died"; fi
    fi
    said=$("$tool" verify "$work/register.xls" "$log" 2>&1)
    status=$?
    echo "round $round ($kind killed after $(( wait_for - before )) answered actions): $said"
    (( status == 0 )) || faults=$((faults + 1))
    case "$said" in "journal records applied at start 0,"*) ;; *) replayed=$((replayed + 1)) ;; esac
done
echo
echo "rounds: $rounds (program killed $program_rounds, office killed $office_rounds)"
echo "rounds whose next start applied a journal: $replayed"
echo "rounds with an action that answered but was missing: $faults"
echo "offices that outlived their program: $stray"
(( faults == 0 && stray == 0 ))
