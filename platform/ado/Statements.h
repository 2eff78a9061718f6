#pragma once
// What a statement's text does, read from its words as the server reads them (quoted
// texts, E'' texts with their backslashes, quoted names, dollar quotes and comments, nested
// ones included, passed over): the server engine sends a statement that may change data
// outside a transaction as a numbered transaction of its own, and a connection tells a
// lost read apart from a lost write by it.
#include <QString>

namespace ado {

// False only for a text of one statement that reads (SELECT, VALUES, TABLE, SHOW,
// EXPLAIN, or a WITH none of whose parts inserts, updates, deletes or merges) or that
// sets the session (SET, RESET, DISCARD, DEALLOCATE) or a transaction's bounds; true for
// everything else: INSERT, UPDATE, DELETE, MERGE, TRUNCATE, CALL, COPY, DO, a change of
// the schema, a WITH that writes, and a text of several statements.
bool changesData(const QString& sql);

// True when a statement of the text is a COPY, which the engines do not carry: its data
// would travel apart from the statement's answer.
bool copiesData(const QString& sql);

// False for a statement the server refuses inside a transaction block (CREATE or DROP
// DATABASE or TABLESPACE, VACUUM, ALTER SYSTEM, what runs CONCURRENTLY, REINDEX of a
// whole database or system): it is sent as it stands, never as a transaction of its own.
bool runsInTransaction(const QString& sql);

}  // namespace ado
