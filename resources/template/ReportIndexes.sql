-- The reports' indexes, read after Default.sql by the build and by the program (which adds
-- them to a database made before them). They hold a small part of each result, so the summary
-- per site or location reads them instead of the whole Results table, already in its groups'
-- order. Their WHERE terms are those the reports' statements carry: a result with a valid
-- time (ten digits), or one without.
CREATE INDEX IF NOT EXISTS ResultsDatedByMonth
    ON Results (Site, Location, substr(TimeDate, 1, 4), Status, TimeDate)
    WHERE UID <> 0 AND (length(TimeDate) = 10 AND TimeDate NOT GLOB '*[^0-9]*');
CREATE INDEX IF NOT EXISTS ResultsUndated ON Results (Site)
    WHERE UID <> 0 AND NOT COALESCE((length(TimeDate) = 10 AND TimeDate NOT GLOB '*[^0-9]*'),
                                    1 = 0);
