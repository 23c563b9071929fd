# shellcheck shell=bash
# Sourced by the benchmarks once $build is set.

# results_data_folder DATA ROWS: a data folder with the template and a Database.mdb whose Results
# table holds ROWS generated rows.
results_data_folder() {
    mkdir -p "$1"
    cp "$build/resources/Default.mdb" "$1/Default.mdb"
    cp "$1/Default.mdb" "$1/Database.mdb"
    chmod u+w "$1"/*.mdb
    "$build/bench/db/db_bench" generate "$1/Database.mdb" "$2"
}
