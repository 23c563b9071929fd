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

# report_data_folder DATA ROWS: a data folder with ROWS generated Results rows, reshaped; needs
# $build and $root.
report_data_folder() {
  source "$root/bench/datafolder.sh"
  results_data_folder "$1" "$2" >/dev/null
  reshape "$1/Database.mdb"
}

# The sqlite3 shell's equivalents of the reports' statements.
valid="length(TimeDate) = 10 AND TimeDate NOT GLOB '*[^0-9]*'"
flag() { echo "CASE WHEN trim(Status) = '$1' THEN 1 ELSE 0 END"; }
summary_sql="SELECT Site, Location, substr(TimeDate, 1, 4), COUNT(*), SUM($(flag 1)),
  SUM($(flag 2)), SUM($(flag 3)) FROM Results WHERE UID <> 0 AND $valid GROUP BY 1, 2, 3"
