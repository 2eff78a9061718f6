#pragma once
// A small ledger for the line editor's tests, on both engines, and the library's shared
// connection open on it (as its Login leaves it). Ids are fixed so that cases can name
// them:
//   accounts      1 '1', 2 '11', 3 '12' Depósitos à ordem, 4 '2', 5 '21' Clientes,
//                 6 '211' (no description), 7 '62' Fornecimentos, 17 '71' Vendas
//   sub-accounts  10 '0001' and 11 '0002' under 12, 12 '0001' under 211 (no description),
//                 13 '000001' under 62, 14 '0001' under 71
//   codes         DEP, VEN01, AVENC, O'B, 10%, A_B, AXB and one without a code
//   VAT rates     1 normal 23 %, 2 reduced 6 %, 3 exempt
//   entries       1 open (D1) with a debit of 150 and a credit of 100, 2 finalised with one
//                 line, 3 with a Null state, 4 open without lines
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include "journal/lines/frmMainDetails.h"
#include "tests/support/TestDatabase.h"

namespace linestest {

class LinesTest : public testdb::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ado::Connection& db();
    QVariant scalar(const QString& sql);
    void exec(const QString& sql);
    // A new editor, as the entry window makes one (deleted at the end of the test).
    journal::frmMainDetails* newEditor();
    // Shows the window and makes it the active one, so that focus moves raise their events.
    static void activate(QWidget* w);
    // The lines of an entry as "conta|sub_conta|codigo|descrit|ref|debito|credito|iva|iva_tx_id|
    // iva_base|iva_apuramento", by diario_id.
    QStringList linesOf(int lancamentoId);

    testdb::TestDatabase* database = nullptr;
};

// Every message box shown since the last clear, as "title|text".
QStringList boxes();
// The error reports since the last clear.
QStringList reports();
// Drops boxes and reports recorded so far.
void clearRecords();

}  // namespace linestest
