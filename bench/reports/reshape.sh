# shellcheck shell=bash
# Sourced by the report benchmarks. reshape FILE: spreads db_bench's generated Results rows over
# 2024-2026, 20 sites of 20 locations each and the statuses 1-4 (Pass, Caution, Fail, Other).
reshape() {
  sqlite3 "$1" "UPDATE Results SET Site = printf('Site %02d', UID % 20),
    Location = printf('Point %02d', (UID / 20) % 20),
    TimeDate = printf('%02d%02d%02d%02d%02d', 24 + UID % 3, 1 + (UID / 3) % 12,
                      1 + (UID / 7) % 28, UID % 24, UID % 60),
    Status = CAST(1 + UID % 4 AS TEXT) WHERE UID <> 0"
}
