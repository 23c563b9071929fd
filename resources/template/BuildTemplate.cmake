# Builds the template database from Default.sql (run in this folder):
#   cmake -DSQLITE3=<sqlite3 shell> -DOUTPUT=<path of Default.mdb> -P BuildTemplate.cmake
# The file is built under a temporary name and renamed only when every statement
# succeeded, so a failed build never leaves a partial template behind.
if(NOT SQLITE3 OR NOT OUTPUT)
  message(FATAL_ERROR "BuildTemplate.cmake needs SQLITE3 and OUTPUT")
endif()
set(tmp "${OUTPUT}.tmp")
file(REMOVE "${tmp}" "${tmp}-journal")
execute_process(COMMAND "${SQLITE3}" -bail "${tmp}" ".read Default.sql" ".read AuditTriggers.sql" ".read ReportIndexes.sql" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${tmp}" "${tmp}-journal")
  message(FATAL_ERROR "sqlite3 could not build ${OUTPUT} (${rc})")
endif()
file(RENAME "${tmp}" "${OUTPUT}")
