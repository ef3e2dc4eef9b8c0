#!/usr/bin/env bash
# Times the nsc command that revoking a user from the main screen runs, on one
# account of many users: by name (nsc reads every user to find it) against by
# public key (what corvane runs now), as whole processes under /usr/bin/time.
# Usage: bench/revoke_user.sh [USERS]   (default 20000; BENCH_ROUNDS, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup >&2
export PATH="$PWD/.tools/bin:$PATH"
users="${1:-20000}"
rounds="${BENCH_ROUNDS:-3}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON \
  -DCORVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target make_store >&2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
store="$work/store"
build-bench/bench/make_store "$store" 1 "$users" >&2
account=ACC0
width=${#users}
((10 ** (width - 1) == users)) && width=$((width - 1))

# Runs a command under /usr/bin/time -v, its output dropped; prints "WALL_SECONDS PEAK_RSS_KIB".
measure() {
  /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>&1
  awk -F': ' '
    /Elapsed/ { n = split($2, p, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + p[i] }
    /Maximum resident/ { rss = $2 }
    END { printf "%.2f %d\n", wall, rss }
  ' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
user() { printf 'user%0*d' "$width" "$1"; }
keyOf() {
  nsc -H "$store" describe user -a "$account" -n "$1" --json |
    grep -o '"sub": *"U[A-Z0-9]*"' | grep -o 'U[A-Z0-9]*'
}

echo "store: 1 account x $users users"
printf '%-6s %26s %26s\n' round "add-user -n NAME" "add-user -u KEY"
: >"$work/rounds"
for ((i = 1; i <= rounds; i++)); do
  # A different user each time, so that every run adds an entry.
  byName=$(user $((2 * i)))
  byKey=$(user $((2 * i + 1)))
  key=$(keyOf "$byKey")
  read -r nw nr < <(measure nsc -H "$store" revocations add-user -a "$account" -n "$byName")
  read -r kw kr < <(measure nsc -H "$store" revocations add-user -a "$account" -u "$key")
  echo "$nw $nr $kw $kr" >>"$work/rounds"
  printf '%-6s %13.2f s %7d MiB %13.2f s %7d MiB\n' "$i" "$nw" $((nr / 1024)) "$kw" $((kr / 1024))
done
printf '%-6s %13.2f s %7d MiB %13.2f s %7d MiB\n' median \
  "$(cut -d' ' -f1 "$work/rounds" | median)" $(($(cut -d' ' -f2 "$work/rounds" | median | cut -d. -f1) / 1024)) \
  "$(cut -d' ' -f3 "$work/rounds" | median)" $(($(cut -d' ' -f4 "$work/rounds" | median | cut -d. -f1) / 1024))

# Both ways end the same: one entry per revoked user.
listed=$(nsc -H "$store" revocations list-users -a "$account" 2>&1 | grep -c '| U' || true)
echo "revocations listed: $listed (expected $((2 * rounds)))"
[ "$listed" -eq $((2 * rounds)) ]
