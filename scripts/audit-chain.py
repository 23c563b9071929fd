#!/usr/bin/env python3
"""Recomputes the audit trail's hash chain of a database file: exit 0 when intact, 1 naming
the first entry out of place. Usage: audit-chain.py Database.mdb"""
import hashlib, sqlite3, sys

FIELDS = "Seq, Time, OsUser, AppUser, Host, Program, Action, TableName, RecordKey, FieldName, OldValue, NewValue, Reason"
previous, expected = "", 1
for row in sqlite3.connect(sys.argv[1]).execute(f"SELECT {FIELDS}, Hash FROM AuditTrail ORDER BY Seq"):
    data = previous.encode() + b"".join(b"%d:%s," % (len(v), v) for v in (str(x).encode() for x in row[:13]))
    previous = hashlib.sha256(data).hexdigest()
    if row[0] != expected or previous != row[13]:
        sys.exit(f"entry {row[0]} is out of place (expected entry {expected} with hash {previous})")
    expected += 1
print(f"Audit trail intact: {expected - 1} entries.")
