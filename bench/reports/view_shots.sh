#!/usr/bin/env bash
# Renders the reports window's Summary and Trend tabs into docs/screenshots over a year of
# demo results: 3 sites of 4 locations, mostly passes, cautions and fails where a location is
# dirtier, with the band names and colours of the template's ATP Surface protocol.
#   bench/reports/view_shots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
[ -n "${NO_BUILD:-}" ] || cmake --build "$build" --target pq47-view-shots pq47_template >/dev/null
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen
mkdir -p "$work/data"
cp "$build/resources/Default.mdb" "$work/data/Database.mdb"
chmod u+w "$work/data/Database.mdb"
# Results every few days through 2026; a location's dirt rises and falls with the seasons.
sqlite3 "$work/data/Database.mdb" "
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1440),
r AS MATERIALIZED (SELECT i, (i % 3) AS s, ((i / 3) % 4) AS l, date('2026-01-01', '+' || ((i * 1) / 4) || ' days') AS d,
      abs(random() % 1000) AS noise FROM n),
v AS MATERIALIZED (SELECT i, s, l, d, CAST(20 + noise * (0.15 + 0.12 * l + 0.1 * s)
      * (1.2 + sin(i / 140.0)) AS INTEGER) AS rlu FROM r)
INSERT INTO Results (UID, ResultID, UnitID, UserID, TimeDate, Site, Location, Protocol, Result,
                     Units, Status, Band, LLimit, ULimit)
SELECT i, printf('4711-%06d', i), '4711', 'ANN', substr(strftime('%Y%m%d', d), 3) || printf('%02d%02d', 8 + i % 9, (i * 7) % 60),
       CASE s WHEN 0 THEN 'North Harbour' WHEN 1 THEN 'South Plant' ELSE 'East Kitchen' END,
       CASE l WHEN 0 THEN 'Dock 1' WHEN 1 THEN 'Cold room' WHEN 2 THEN 'Slicer' ELSE 'Drain 3' END,
       'ATP Surface', rlu, 'RLU',
       CASE WHEN rlu >= 300 THEN '3' WHEN rlu >= 150 THEN '2' ELSE '1' END,
       CASE WHEN rlu >= 300 THEN 'Fail' WHEN rlu >= 150 THEN 'Caution' ELSE 'Pass' END,
       '150', '300' FROM v;
UPDATE Pages SET NextUID = '1441' WHERE \"Table\" = 'Results';
-- What was done about the first fails of South Plant's Slicer, as pq47ctl action add records it.
INSERT INTO CorrectiveActions (UID, ResultID, Time, AppUser, OsUser, Action, Category, Retest)
SELECT row_number() OVER (ORDER BY TimeDate), ResultID, '2026-' || substr(TimeDate, 3, 2) || '-'
       || substr(TimeDate, 5, 2) || 'T17:00:00Z', 'ANN', 'ann',
       CASE WHEN UID % 2 THEN 'Slicer stripped and cleaned again' ELSE 'Blade guard cleaned' END,
       CASE WHEN UID % 3 THEN 're-cleaned' ELSE 're-trained' END, ''
FROM (SELECT * FROM Results WHERE Site = 'South Plant' AND Location = 'Slicer' AND Status = '3'
      ORDER BY TimeDate LIMIT 12);"
mkdir -p "$root/docs/screenshots"
"$build/bench/reports/pq47-view-shots" "$work/data" "South Plant" "Slicer" "$root/docs/screenshots"
echo "wrote docs/screenshots/reports-summary.png, reports-trend.png, reports-failures.png"
