#pragma once
// Scripts made of batches separated by "GO" lines, as the database scripts are written.
#include <QString>
#include <QStringList>

namespace ado {

class Connection;

// The batches of a script: a line holding only "GO" (any case, blanks around it
// allowed) ends a batch; the last batch counts without a closing GO; batches with
// nothing but blanks are left out. Lines end at LF, CR LF or a lone CR.
QStringList splitBatches(const QString& text);

// Runs one batch, which may hold several statements. Throws err::Error (3709 when closed).
void runBatch(Connection& connection, const QString& batch);
// Runs the batches of a script in order; stops at the first that fails.
void runScript(Connection& connection, const QString& text);

}  // namespace ado
