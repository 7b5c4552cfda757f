#!/usr/bin/env bash
# Runs the benchmark: bench/run.sh [small] [typical] [large]  (all three by default)
#
# Builds the release preset, generates each installation once (kept under
# build/release/bench-data, keyed by size, seed and generator source), times
# the floor, engine Scan and Find, Scan through the main window offscreen and
# under X (xvfb-run), and a grep/sort/comm pipeline (and rg when installed),
# then prints a table per size and one BENCH line per size.
#
# For typical and large it also times the first Scan after a start of the
# computer: engine Scan and the two rg peers, each with the page cache dropped
# before it (when /proc/sys/vm/drop_caches can be written, as root).
#
# Environment: BRIMSTOW_BENCH_SEED (1), BRIMSTOW_BENCH_RUNS (5, timed runs
# after one warm-up), BRIMSTOW_BENCH_COLD_RUNS (3, cold runs of each cold
# figure), BRIMSTOW_BENCH_DATA (folder for the installations).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seed=${BRIMSTOW_BENCH_SEED:-1}
runs=${BRIMSTOW_BENCH_RUNS:-5}
cold_runs=${BRIMSTOW_BENCH_COLD_RUNS:-3}
build=$root/build/release
data=${BRIMSTOW_BENCH_DATA:-$build/bench-data}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(small typical large)
cores=$(nproc)
code=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
"$root/scripts/deps.sh" --bench
xvfb=$(command -v xvfb-run || true)
[ -n "$xvfb" ] || echo "xvfb-run not found (Debian: apt-get install xvfb): no figures under X" >&2

echo "building the release preset..." >&2
cmake --preset release >/dev/null
cmake --build "$build" --target brimstow-gen brimstow-bench brimstow >/dev/null
gen=$build/bench/brimstow-gen
bench=$build/bench/brimstow-bench
brimstow=$build/main/brimstow

genkey=$(sha1sum "$here/gen.cpp" | cut -c1-8)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# brimstow scan is given its folders; an empty prefix keeps it off the user's.
export WINEPREFIX=$work/prefix
mkdir -p "$WINEPREFIX"
two_cores=0
if command -v taskset >/dev/null && taskset -c 0,1 true 2>/dev/null; then
    two_cores=1
else
    echo "taskset -c 0,1 not possible here: no figures on 2 cores" >&2
fi

# The installation of one size, generated once.
installation() {
    local dir=$data/$1-s$seed-$genkey
    if [ ! -f "$dir/manifest.txt" ]; then
        echo "generating $1 (seed $seed)..." >&2
        rm -rf "$dir" "$dir.tmp"
        mkdir -p "$data"
        "$gen" "$dir.tmp" "$1" "$seed" >&2
        mv "$dir.tmp" "$dir"
    fi
    echo "$dir"
}

# What a power user types: the names panel gauge lines refer to (the part
# before "!"), against the upper-cased listing of every GAUGES folder (each
# file counts, twins too), less the exclusion file. `peer.sh grep|rg SIM
# PROGRAM` prints the number of unused gauge files.
cat >"$work/peer.sh" <<'PEER'
set -uo pipefail
tool=$1 sim=$2 program=$3 work=$(dirname "$0")
export LC_ALL=C # bytes, not characters: faster, and sort and join agree
# Upper case for ASCII and the Windows-1252 letters of names in such bytes.
up() { tr 'a-z\340-\366\370-\376' 'A-Z\300-\326\330-\336'; }
mapfile -d '' aircraft < <(find "$sim" -mindepth 1 -maxdepth 1 -type d -iname aircraft -print0)
mapfile -d '' gauges < <(find "$sim" -mindepth 1 -maxdepth 1 -type d -iname gauges -print0)
re="^ *gauge[^=,]*=[^,!]*"
if [ "$tool" = rg ]; then
    rg -oiN --no-filename --iglob '*.cfg' --iglob '!aircraft.cfg' --iglob '!model.cfg' \
        --iglob '!sound.cfg' --iglob '!sound/' --iglob '!model/' --iglob '!texture*/' \
        "$re" "${aircraft[@]}"
else
    find "${aircraft[@]}" -type d \( -iname sound -o -iname model -o -iname 'texture*' \) -prune \
        -o -type f -iname '*.cfg' ! -iname aircraft.cfg ! -iname model.cfg ! -iname sound.cfg \
        -print0 | xargs -0 grep -ohiE "$re"
fi | sed -E 's/^[^=]*= *//; s/ *$//' | up | sort -u >"$work/used.$tool"
for g in "${gauges[@]}"; do ls "$g"; done | grep -i '\.gau$' | sed 's/\.[^.]*$//' | up | sort \
    >"$work/installed.$tool"
grep -v '^;' "$program/sysgau.txt" | tr -d '\r' | up | sort -u >"$work/excluded.$tool"
# join keeps every installed line that has no partner: twins count twice.
join -t $'\t' -v 1 "$work/installed.$tool" "$work/used.$tool" |
    join -t $'\t' -v 1 - "$work/excluded.$tool" | wc -l
PEER

# Cold figures: the page cache is dropped before each run, as after a start of
# the computer. Only root may, and not in every container.
drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null
cold=1
if ! drop_cache; then
    cold=0
    echo "cannot write /proc/sys/vm/drop_caches (needs root): cold figures skipped" >&2
fi
rg=$(command -v rg || true)
[ -n "$rg" ] || echo "rg not found (Debian: apt-get install ripgrep): no rg peers" >&2

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# millis COMMAND...: how long COMMAND takes, in ms, its output dropped.
millis() {
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || echo "CHECK cold command failed: $*" >&2
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000))
}

# cold_figures SIZE SIM PROGRAM MANIFEST: engine Scan, rg parallel and rg -j1
# in turn, each right after the cache is dropped; the programs themselves
# are loaded before the timing starts (the bench process starts before it
# times; rg is run once on nothing first).
cold_figures() {
    local sim=$2 program=$3 manifest=$4 i
    local -a aircraft
    mapfile -t aircraft < <(find "$sim" -mindepth 1 -maxdepth 1 -type d -iname aircraft)
    : >"$work/cold-scan"
    : >"$work/cold-rg"
    : >"$work/cold-rg1"
    for ((i = 0; i < cold_runs; i++)); do
        drop_cache
        "$bench" --sim "$sim" --program "$program" --manifest "$manifest" --runs 1 --warmup 0 \
            --modes scan >"$work/cold.out" 2>>"$work/stderr" || status=1
        grep -h '^CHECK' "$work/cold.out" >&2 || true
        value median_ms scan "$work/cold.out" >>"$work/cold-scan"
        if [ -n "$rg" ]; then
            drop_cache
            "$rg" --version >/dev/null
            millis "$rg" -c -i '^ *gauge' --iglob '*.cfg' "${aircraft[@]}" >>"$work/cold-rg"
            drop_cache
            "$rg" --version >/dev/null
            millis "$rg" -j1 -c -i '^ *gauge' --iglob '*.cfg' "${aircraft[@]}" >>"$work/cold-rg1"
        fi
    done
    drop_cache # the warm figures warm the cache again, each from the same start
}

# value KEY MODE FILE: a field of the RESULT line of MODE.
value() {
    awk -v mode="mode=$2" -v key="$1" '$1 == "RESULT" && $2 == mode {
        for (i = 3; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) print kv[2] } }' "$3" | head -n1
}

declare -A dirs lines_of
targets=()
same_targets=()
status=0
summary=()

for size in "${sizes[@]}"; do
    dir=$(installation "$size")
    sim=$dir/FS2002
    program=$dir/Brimstow
    manifest=$dir/manifest.txt
    m() { sed -n "s/^$1=//p" "$manifest"; }
    args=(--sim "$sim" --program "$program" --manifest "$manifest")

    scan_cold= rg_cold= rg1_cold=
    if [ "$cold" = 1 ] && { [ "$size" = typical ] || [ "$size" = large ]; }; then
        echo "timing $size cold..." >&2
        cold_figures "$size" "$sim" "$program" "$manifest"
        scan_cold=$(median "$work/cold-scan")
        rg_cold=$(median "$work/cold-rg")
        rg1_cold=$(median "$work/cold-rg1")
    fi
    echo "timing $size..." >&2
    # One process, one run: the floor, the engine, the offscreen window and
    # the peers, round after round.
    modes=floor,floorraw,scan,steps,find,gui,peer-grep
    peers=(--peer-grep "bash $(printf %q "$work/peer.sh") grep $(printf %q "$sim") $(printf %q "$program") >$(printf %q "$work/peer-grep.count")")
    if command -v rg >/dev/null; then
        modes+=,peer-rg
        peers+=(--peer-rg "bash $(printf %q "$work/peer.sh") rg $(printf %q "$sim") $(printf %q "$program") >$(printf %q "$work/peer-rg.count")")
    fi
    # brimstow scan as a whole process, and rg counting the gauge lines of the
    # same panel files, on every core and on one.
    cli="$(printf %q "$brimstow") scan --sim $(printf %q "$sim") --program $(printf %q "$program") >/dev/null"
    rgcount=
    [ -z "$rg" ] || rgcount="$(printf %q "$rg") -i -c -g '*.cfg' -g '*.CFG' ^gauge $(printf %q "$sim") >/dev/null"
    modes+=,peer-cli
    peers+=(--peer-cli "$cli")
    xmodes=floor,gui
    xpeers=()
    if [ -n "$rgcount" ]; then
        modes+=,peer-rgpar,peer-rgj1
        peers+=(--peer-rgpar "$rgcount" --peer-rgj1 "${rgcount/ -i / -j1 -i }")
        xmodes+=,peer-rgpar
        xpeers+=(--peer-rgpar "$rgcount")
    fi
    QT_QPA_PLATFORM=offscreen "$bench" "${args[@]}" --runs "$runs" --modes "$modes" "${peers[@]}" \
        >"$work/main.out" 2>>"$work/stderr" || status=1
    # The scanner alone, one thread, as Scan was before it had workers; and
    # the engine and rg on two cores, as on a small machine. The one thread
    # runs on the first of those two cores, in the same process, round after
    # round with the figures on two cores: on a virtual machine what a core
    # gives can change by half within a minute, and so both are taken on the
    # same processors at the same time.
    small=(taskset -c 0,1)
    [ "$two_cores" = 1 ] || small=()
    small_modes=scan1,find1
    [ "$two_cores" = 1 ] && small_modes="handoff,scan,scan1,find,find1${rgcount:+,peer-rgpar}"
    "${small[@]}" "$bench" "${args[@]}" --runs "$runs" --modes "$small_modes" \
        ${rgcount:+--peer-rgpar "$rgcount"} >"$work/small.out" 2>>"$work/stderr" || status=1
    grep -e '^CHECK' -e '^RESULT mode=scan1 ' -e '^RESULT mode=find1 ' "$work/small.out" |
        sed -e 's/^RESULT mode=scan1 /RESULT mode=scan /' -e 's/^RESULT mode=find1 /RESULT mode=find /' \
            >"$work/one.out" || true
    : >"$work/two.out"
    if [ "$two_cores" = 1 ]; then
        grep -e '^RESULT mode=scan ' -e '^RESULT mode=find ' -e '^RESULT mode=peer-rgpar ' \
            -e '^RESULT mode=handoff ' "$work/small.out" >"$work/two.out" || true
    fi
    # Every table of Scan and Find against the scanner alone.
    "$bench" "${args[@]}" --runs 1 --warmup 0 --modes same >"$work/same.out" 2>>"$work/stderr" ||
        status=1
    # Under a real X server, with the floor again in the same process.
    : >"$work/x.out"
    : >"$work/mem-guix.out"
    if [ -n "$xvfb" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
            "$bench" "${args[@]}" --runs "$runs" --modes "$xmodes" "${xpeers[@]}" >"$work/x.out" \
            2>>"$work/stderr" || status=1
        xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
            "$bench" "${args[@]}" --runs 1 --warmup 0 --modes gui >"$work/mem-guix.out" 2>>"$work/stderr" || status=1
    fi
    # Peak memory: each mode alone in its own process, one run.
    for mode in floor scan find gui; do
        QT_QPA_PLATFORM=offscreen "$bench" "${args[@]}" --runs 1 --warmup 0 --modes "$mode" \
            >"$work/mem-$mode.out" 2>>"$work/stderr" || status=1
    done
    "$bench" "${args[@]}" --runs 1 --warmup 0 --modes peer-cli --peer-cli "$cli" \
        >"$work/mem-cli.out" 2>>"$work/stderr" || status=1
    if grep -h '^CHECK' "$work"/*.out >&2; then
        grep -v -e propagateSizeHints "$work/stderr" >&2 || true
    fi
    : >"$work/stderr"

    peer_grep=$(value median_ms peer-grep "$work/main.out")
    peer_grep_unused=$(tr -d ' ' <"$work/peer-grep.count")
    peer_rg=$(value median_ms peer-rg "$work/main.out")
    rgpar=$(value median_ms peer-rgpar "$work/main.out")
    rgj1=$(value median_ms peer-rgj1 "$work/main.out")
    rgpar_x=$(value median_ms peer-rgpar "$work/x.out")
    cli_ms=$(value median_ms peer-cli "$work/main.out")
    scan1=$(value median_ms scan "$work/one.out")
    find1=$(value median_ms find "$work/one.out")
    scan2=$(value median_ms scan "$work/two.out")
    find2=$(value median_ms find "$work/two.out")
    rgpar2=$(value median_ms peer-rgpar "$work/two.out")
    handoff=$(value handoff_ns handoff "$work/two.out")
    handoff_range="$(value handoff_min_ns handoff "$work/two.out")-$(value handoff_max_ns handoff "$work/two.out")"

    floor=$(value median_ms floor "$work/main.out")
    floorraw=$(value median_ms floorraw "$work/main.out")
    scan=$(value median_ms scan "$work/main.out")
    find_ms=$(value median_ms find "$work/main.out")
    gui=$(value median_ms gui "$work/main.out")
    floor_x=$(value median_ms floor "$work/x.out")
    gui_x=$(value median_ms gui "$work/x.out")
    ok=1
    for f in "$work"/*.out; do
        grep -q 'ok=0' "$f" && ok=0
    done
    lines=$(m gauge_lines)
    peak() { value peak_kb "$1" "$work/mem-$2.out"; }
    cli_peak=$(value child_peak_kb peer-cli "$work/mem-cli.out")
    mb() { awk -v k="$1" 'BEGIN { if (k == "") print "-"; else printf "%.1f", k / 1024 }'; }
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
    nsline() { awk -v a="$1" -v n="$lines" 'BEGIN { if (a == "") print "-"; else printf "%.0f", a * 1e6 / n }'; }

    echo
    echo "== $size: $(m aircraft) aircraft, $(m gauge_files) gauge files, $(m panel_files) panel files" \
        "($(awk -v b="$(m panel_bytes)" 'BEGIN { printf "%.1f", b / 1048576 }') MB), $lines gauge lines;" \
        "$cores cores; code $code"
    printf '%-26s %10s %9s %9s %8s %12s %9s\n' figure "median ms" "min ms" "/ floor" "/ rg" "ns per line" "peak MB"
    # row LABEL MODE OUTPUT RATIO PEAK [RG]: RG is the rg parallel figure
    # the ratio is taken against (the main process's by default)
    row() {
        local med
        med=$(value median_ms "$2" "$work/$3.out")
        printf '%-26s %10s %9s %9s %8s %12s %9s\n' "$1" "${med:--}" "$(value min_ms "$2" "$work/$3.out")" \
            "$4" "$(ratio "$med" "${6-$rgpar}")" "$(nsline "$med")" "$5"
    }
    row "floor (TextReader)" floor main "1.00" "$(mb "$(peak floor floor)")"
    row "floor (raw read)" floorraw main "$(ratio "$floorraw" "$floor")" "-"
    row "engine Scan" scan main "$(ratio "$scan" "$floor")" "$(mb "$(peak scan scan)")"
    printf '%-26s %s\n' "  its steps (ms)" "panels $(value panels_ms steps "$work/main.out"), inventory $(value inventory_ms steps "$work/main.out"), marking $(value marking_ms steps "$work/main.out")"
    row "engine Find" find main "$(ratio "$find_ms" "$floor")" "$(mb "$(peak find find)")"
    row "engine Scan, 1 thread" scan one "$(ratio "$scan1" "$floor")" "-"
    row "engine Find, 1 thread" find one "$(ratio "$find1" "$floor")" "-"
    if [ "$two_cores" = 1 ]; then
        row "engine Scan, 2 cores" scan two "$(ratio "$scan2" "$floor")" "-" "$rgpar2"
        row "engine Find, 2 cores" find two "$(ratio "$find2" "$floor")" "-" "$rgpar2"
        [ -z "$rgpar2" ] || row "rg parallel, 2 cores" peer-rgpar two "$(ratio "$rgpar2" "$floor")" "-" "$rgpar2"
        # What the two cores' threads pay to hand one another work: on a
        # virtual machine two cores may stand on different dies of the host
        # for a while, and every figure of two threads is then slower.
        [ -z "$handoff" ] || printf '%-26s %s\n' "  cache line 0 <-> 1" \
            "$handoff ns one way, median of the rounds ($handoff_range)"
    fi
    row "brimstow scan, process" peer-cli main "$(ratio "$cli_ms" "$floor")" "$(mb "$cli_peak")"
    row "GUI Scan offscreen" gui main "$(ratio "$gui" "$floor")" "$(mb "$(peak gui gui)")"
    row "floor, X process" floor x "1.00" "-" "$rgpar_x"
    row "GUI Scan under X" gui x "$(ratio "$gui_x" "$floor_x")" "$(mb "$(peak gui guix)")" "$rgpar_x"
    [ -z "$rgpar_x" ] || row "rg parallel, X process" peer-rgpar x "$(ratio "$rgpar_x" "$floor_x")" "-" "$rgpar_x"
    row "grep pipeline peer" peer-grep main "$(ratio "$peer_grep" "$floor")" "-"
    [ -z "$peer_rg" ] || row "rg pipeline peer" peer-rg main "$(ratio "$peer_rg" "$floor")" "-"
    [ -z "$rgpar" ] || row "rg parallel" peer-rgpar main "$(ratio "$rgpar" "$floor")" "-"
    [ -z "$rgj1" ] || row "rg -j1" peer-rgj1 main "$(ratio "$rgj1" "$floor")" "-"
    if [ -n "$scan_cold" ]; then
        # crow LABEL FILE: a cold figure, its median and fastest of the cold runs
        crow() {
            local med
            med=$(median "$2")
            printf '%-26s %10s %9s %9s %8s %12s %9s\n' "$1" "${med:--}" "$(sort -n "$2" | head -n1)" \
                "$(ratio "$med" "$floor")" "$(ratio "$med" "$rg_cold")" "$(nsline "$med")" "-"
        }
        crow "engine Scan, cold" "$work/cold-scan"
        [ -z "$rg_cold" ] || crow "rg parallel, cold" "$work/cold-rg"
        [ -z "$rg1_cold" ] || crow "rg -j1, cold" "$work/cold-rg1"
        echo "cold (cache dropped before each of $cold_runs runs): Scan/rg parallel" \
            "$(ratio "$scan_cold" "$rg_cold"), Scan/rg -j1 $(ratio "$scan_cold" "$rg1_cold")"
    fi
    echo "Scan/peer(grep) $(ratio "$scan" "$peer_grep")${peer_rg:+, Scan/peer(rg) $(ratio "$scan" "$peer_rg")};" \
        "unused: Scan $(value unused scan "$work/main.out"), expected $(m expect_unused)," \
        "grep peer $peer_grep_unused; missing: Find $(value missing find "$work/main.out"), expected $(m expect_missing)"
    line="BENCH size=$size nproc=$cores code=$code aircraft=$(m aircraft) gauge_files=$(m gauge_files) gauge_lines=$lines"
    line+=" panel_bytes=$(m panel_bytes) floor_ms=$floor floorraw_ms=$floorraw scan_ms=$scan find_ms=$find_ms"
    line+=" scan_panels_ms=$(value panels_ms steps "$work/main.out") scan_inventory_ms=$(value inventory_ms steps "$work/main.out")"
    line+=" scan_marking_ms=$(value marking_ms steps "$work/main.out")"
    line+=" gui_offscreen_ms=$gui floor_x_ms=$floor_x gui_x_ms=$gui_x peer_grep_ms=$peer_grep"
    line+=" peer_rg_ms=${peer_rg:--} scan_peak_kb=$(peak scan scan) find_peak_kb=$(peak find find)"
    line+=" gui_offscreen_peak_kb=$(peak gui gui) gui_x_peak_kb=$(peak gui guix)"
    line+=" scan_cold_ms=${scan_cold:--} rg_cold_ms=${rg_cold:--} rg_j1_cold_ms=${rg1_cold:--}"
    line+=" rgpar_ms=${rgpar:--} rgj1_ms=${rgj1:--} rgpar_x_ms=${rgpar_x:--} cli_ms=${cli_ms:--}"
    line+=" cli_peak_kb=${cli_peak:--} scan_1thread_ms=${scan1:--} find_1thread_ms=${find1:--}"
    line+=" scan_2cores_ms=${scan2:--} find_2cores_ms=${find2:--} rgpar_2cores_ms=${rgpar2:--}"
    line+=" handoff_2cores_ns=${handoff:--}"
    line+=" same=$(value ok same "$work/same.out") ok=$ok"
    echo "$line"
    summary+=("$line")
    dirs[$size]=$dir
    lines_of[$size]=$lines
    same_targets+=("$size: Scan and Find tables identical to the scanner alone" "$(value ok same "$work/same.out")0 == 10")
    if [ "$size" = large ]; then
        targets=(
            "engine Scan <= 1.0 x rg parallel ($(ratio "$scan" "$rgpar"))" "$scan <= 1.0 * $rgpar"
            "engine Find <= 1.0 x rg parallel ($(ratio "$find_ms" "$rgpar"))" "$find_ms <= 1.0 * $rgpar"
            "brimstow scan as a process <= 1.3 x rg parallel ($(ratio "$cli_ms" "$rgpar"))" "$cli_ms <= 1.3 * $rgpar"
            "GUI Scan under X <= 1.6 x rg parallel ($(ratio "$gui_x" "$rgpar_x"))" "$gui_x <= 1.6 * $rgpar_x"
            "2 cores: engine Scan <= 0.6 x the scanner alone ($scan2 ms vs $scan1 ms: $(ratio "$scan2" "$scan1"); cache line ${handoff:--} ns)" "$scan2 <= 0.6 * $scan1"
            "engine Scan peak <= 64 MB ($(mb "$(peak scan scan)") MB)" "$(peak scan scan) <= 64 * 1024"
            "GUI Scan peak under X <= 80 MB ($(mb "$(peak gui guix)") MB)" "$(peak gui guix) <= 80 * 1024"
        )
        if [ -n "$scan_cold" ]; then
            targets+=("engine Scan cold <= 0.8 x rg parallel cold ($scan_cold ms vs ${rg_cold:--} ms)"
                "$scan_cold <= 0.8 * $rg_cold")
        fi
    fi
done

# Growth from typical to large: the two sizes alternate, process after
# process, so that both see the machine in the same state.
if [ -n "${dirs[typical]:-}" ] && [ -n "${dirs[large]:-}" ]; then
    echo "timing typical and large in turn..." >&2
    for ((i = 0; i < 3; i++)); do
        for size in typical large; do
            d=${dirs[$size]}
            "$bench" --sim "$d/FS2002" --program "$d/Brimstow" --manifest "$d/manifest.txt" \
                --runs 3 --modes floor,scan,find >>"$work/growth-$size.out" 2>>"$work/stderr" || status=1
        done
    done
    # per_line SIZE MODE: median over the processes of the median ns per gauge line
    per_line() {
        awk -v mode="mode=$2" -v n="${lines_of[$1]}" '$1 == "RESULT" && $2 == mode {
            split($3, kv, "="); print kv[2] * 1e6 / n }' "$work/growth-$1.out" |
            sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
    }
    echo
    echo "time per gauge line (ns), typical and large in turn:"
    for mode in floor scan find; do
        t=$(per_line typical $mode)
        l=$(per_line large $mode)
        grow=$(awk -v a="$t" -v b="$l" 'BEGIN { printf "%.1f", (b / a - 1) * 100 }')
        printf '  %-6s typical %6.0f  large %6.0f  growth %s%%\n' "$mode" "$t" "$l" "$grow"
        echo "BENCH growth mode=$mode typical_ns_per_line=$t large_ns_per_line=$l growth_pct=$grow"
        if [ "$mode" != floor ]; then
            targets+=("engine ${mode^} time per gauge line, typical to large, grows < 15% ($grow%)" "$grow < 15")
        fi
    done
fi

targets+=("${same_targets[@]}")
if [ ${#targets[@]} -gt 0 ]; then
    echo
    echo "targets (large unless a size is named), $cores cores:"
    for ((i = 0; i < ${#targets[@]}; i += 2)); do
        label=${targets[i]} cond=${targets[i + 1]}
        awk "BEGIN { exit !($cond) }" 2>/dev/null && r=0 || r=$?
        case $r in
        0) echo "met     $label" ;;
        1) echo "MISSED  $label" ;;
        *) echo "n/a     $label" ;;
        esac
    done
fi
exit $status
