/*
 * Fills the same six ledger tables with one of two fixed ledgers through one loader. load empties
 * every table, the last listed first, then inserts each table's VALUES list in the order listed,
 * so both ledgers start from empty tables. LoadStatementsLedger and LoadResultLedger differ only
 * in their rows, each giving every column in the order load lists. Every classification code in
 * their accounts names a row of the same ledger's layout table.
 */
#include "tests/support/StatementsFixture.h"

#include <QString>
#include <iterator>

#include "platform/ado/Connection.h"

namespace fixture {
namespace {

// A ledger's rows, table by table: the VALUES lists (UTF-8) of its journals, accounts,
// sub-accounts, entries, lines and statement layout.
struct Rows {
    // Each text is what follows VALUES: parenthesised rows whose fields follow the column list
    // that load pairs with that table.
    const char* journals;
    const char* accounts;
    const char* subAccounts;
    const char* entries;
    const char* lines;
    const char* layout;
};

// Writes `rows` into a ledger emptied of what the ledgers write.
void load(ado::Connection& c, const Rows& rows) {
    // Pairs each table with its columns and rows; this order sets both the deleting order and the
    // inserting order.
    const struct {
        const char* table;
        const char* columns;
        const char* values;
    } tables[] = {
        {"tbZUR_Diario_Tipos", "tipo_diario_id, descrit", rows.journals},
        {"tbZUR_Contas", "conta_id, codigo, descrit, conta_activo, conta_passivo", rows.accounts},
        {"tbZUR_VuvUdedez", "sub_conta_id, conta_id, subcodigo, descrit, system", rows.subAccounts},
        {"tbZUR_Vazideviriv", "lancamento_id, lancamento_no, data, tipo_diario_id, finalizado, created_by", rows.entries},
        {"tbZUR_Vazideviriv_Details", "diario_id, lancamento_id, conta_id, sub_conta_id, debito, credito, data",
         rows.lines},
        {"tbZUR_Balanco_Lumet", "codigo, descrit, tipo_id, atribuicao, formula", rows.layout},
    };
    // A DELETE with no WHERE empties the whole table, whatever a test wrote before; going in
    // reverse removes the later tables' rows, such as the lines, before those of the earlier ones.
    for (auto it = std::rbegin(tables); it != std::rend(tables); ++it)
        c.execute(QStringLiteral("DELETE FROM ") + QLatin1String(it->table));
    // The table and columns go through arg and the rows are appended after it, so a percent sign
    // in the rows is never read as an arg marker; fromUtf8 keeps the accented names.
    for (const auto& t : tables)
        c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                      .arg(QLatin1String(t.table), QLatin1String(t.columns)) +
                  QString::fromUtf8(t.values));
}

}  // namespace

// Three journals, one named Encerramento; sixteen accounts with codes up to four characters long,
// account 2 (code 11) having a blank and an empty classification code rather than NULL; three
// sub-accounts. There are eleven entries over three years: entry 7 is not finalised, and entries
// 3, 9 and 10 are in Encerramento. Every entry balances, and each line with a sub-account uses one
// of its own account's. Account 16 (code 9) takes only entry 8, whose 50 debit and 50 credit
// cancel.
void LoadStatementsLedger(ado::Connection& c) {
    load(c, {
        "(1, 'Diário Geral'), (2, 'Operações Diversas'), (3, 'Encerramento')",
        "(1, '1', 'Meios financeiros líquidos', 'A10207', NULL), (2, '11', 'Caixa', '  ', ''), "
            "(3, '111', 'Caixa sede', NULL, NULL), (4, '12', 'Depósitos à ordem', 'A10207', 'P10303'), "
            "(5, '2', 'Contas a receber e a pagar', NULL, NULL), (6, '21', 'Clientes', NULL, NULL), "
            "(7, '2111', 'Clientes gerais', 'A10202', 'P10304'), (8, '5', 'Capital', NULL, NULL), "
            "(9, '51', 'Capital', NULL, 'P10101'), (10, '6', 'Gastos', 'CA0102', NULL), "
            "(11, '6221', 'Trabalhos especializados', NULL, NULL), (12, '7', 'Rendimentos', NULL, 'GA0101'), "
            "(13, '721', 'Comissões', NULL, NULL), (14, '8', 'Resultados', NULL, NULL), "
            "(15, '8181', 'Resultado líquido', NULL, 'P10105'), (16, '9', 'Sem ligação', NULL, NULL)",
        "(1, 7, '0001', 'Cliente Ana', 0), (2, 7, '0002', 'Cliente Rui', 0), "
            "(3, 4, '0001', 'Conta à ordem', 0)",
        "(1, 1, '2023-06-30 00:00:00', 1, 1, 'sa'), (2, 2, '2023-12-31 23:59:59', 1, 1, 'sa'), "
            "(3, 3, '2023-12-31 23:59:59', 3, 1, 'sa'), (4, 4, '2024-02-10 00:00:00', 1, 1, 'sa'), "
            "(5, 5, '2024-03-01 00:00:00', 1, 1, 'sa'), (6, 6, '2024-03-02 00:00:00', 2, 1, 'sa'), "
            "(7, 7, '2024-04-01 00:00:00', 1, 0, 'sa'), (8, 8, '2024-05-01 00:00:00', 2, 1, 'sa'), "
            "(9, 9, '2024-12-31 23:59:59', 3, 1, 'sa'), (10, 10, '2024-12-31 23:59:59', 3, 1, 'sa'), "
            "(11, 11, '2025-01-01 00:00:00', 1, 1, 'sa')",
        "(1, 1, 4, 3, 1000, 0, '2023-06-30 00:00:00'), (2, 1, 9, NULL, 0, 1000, '2023-06-30 00:00:00'), "
            "(3, 2, 7, 1, 300, 0, '2023-12-31 23:59:59'), (4, 2, 13, NULL, 0, 300, '2023-12-31 23:59:59'), "
            "(5, 3, 13, NULL, 300, 0, '2023-12-31 23:59:59'), (6, 3, 15, NULL, 0, 300, '2023-12-31 23:59:59'), "
            "(7, 4, 7, 1, 500, 0, '2024-02-10 00:00:00'), (8, 4, 13, NULL, 0, 500, '2024-02-10 00:00:00'), "
            "(9, 5, 11, NULL, 200, 0, '2024-03-01 00:00:00'), (10, 5, 4, 3, 0, 200, '2024-03-01 00:00:00'), "
            "(11, 6, 3, NULL, 80, 0, '2024-03-02 00:00:00'), (12, 6, 7, 2, 0, 80, '2024-03-02 00:00:00'), "
            "(13, 7, 3, NULL, 999, 0, '2024-04-01 00:00:00'), (14, 7, 13, NULL, 0, 999, '2024-04-01 00:00:00'), "
            "(15, 8, 16, NULL, 50, 0, '2024-05-01 00:00:00'), (16, 8, 16, NULL, 0, 50, '2024-05-01 00:00:00'), "
            "(17, 9, 13, NULL, 500, 0, '2024-12-31 23:59:59'), (18, 9, 15, NULL, 0, 500, '2024-12-31 23:59:59'), "
            "(19, 10, 15, NULL, 200, 0, '2024-12-31 23:59:59'), (20, 10, 11, NULL, 0, 200, '2024-12-31 23:59:59'), "
            "(21, 11, 3, NULL, 7, 0, '2025-01-01 00:00:00'), (22, 11, 13, NULL, 0, 7, '2025-01-01 00:00:00')",
        "('A1', 'ACTIVO', 1, 0, NULL), ('A10202', 'Clientes', 1, 1, NULL), "
            "('A10207', 'Caixa e depósitos bancários', 1, 1, NULL), ('P10101', 'Capital subscrito', 2, 1, NULL), "
            "('P10105', 'Resultado líquido do período', 2, 1, NULL), ('P10303', 'Financiamentos obtidos', 2, 1, NULL), "
            "('P10304', 'Outras contas a pagar', 2, 1, NULL), ('CA0102', 'Fornecimentos e serviços externos', 3, 1, NULL), "
            "('GA0101', 'Vendas e serviços prestados', 4, 1, NULL)"});
}

// Three journals, including Encerramento and Abertura; eight accounts, with 81, 811, 818 and 8181
// nested; two sub-accounts, the second on account 8 (code 8181). All five entries are finalised,
// the first and last in Abertura and entry 4 in Encerramento. Every entry balances, as entry 5's
// 1800 debit against credits of 1000, 300 and 500, and within entry 4 account 6 takes 500 in debit
// and 500 in credit.
void LoadResultLedger(ado::Connection& c) {
    load(c, {
        "(1, 'Diário Geral'), (2, 'Encerramento'), (3, 'Abertura')",
        "(1, '12', 'Depósitos à ordem', 'A10207', 'P10303'), (2, '51', 'Capital', NULL, 'P10101'), "
            "(3, '56', 'Resultados transitados', NULL, 'P10104'), (4, '72', 'Prestações de serviços', NULL, 'GA0101'), "
            "(5, '81', 'Resultado líquido do período', NULL, NULL), "
            "(6, '811', 'Resultado antes de impostos', NULL, 'P10105'), (7, '818', 'Resultado líquido', NULL, NULL), "
            "(8, '8181', 'Resultado líquido do exercício', NULL, NULL)",
        "(1, 1, '0001', 'Conta à ordem', 0), (2, 8, '0001', 'Resultado líquido do exercício', 0)",
        "(1, 1, '2024-01-01 00:00:00', 3, 1, 'sa'), (2, 2, '2024-04-15 00:00:00', 1, 1, 'sa'), "
            "(3, 3, '2024-06-10 00:00:00', 1, 1, 'sa'), (4, 4, '2024-12-31 23:59:59', 2, 1, 'sa'), "
            "(5, 5, '2025-01-01 00:00:00', 3, 1, 'sa')",
        "(1, 1, 1, 1, 1300, 0, '2024-01-01 00:00:00'), (2, 1, 2, NULL, 0, 1000, '2024-01-01 00:00:00'), "
            "(3, 1, 8, 2, 0, 300, '2024-01-01 00:00:00'), "
            "(4, 2, 8, 2, 300, 0, '2024-04-15 00:00:00'), (5, 2, 3, NULL, 0, 300, '2024-04-15 00:00:00'), "
            "(6, 3, 1, 1, 500, 0, '2024-06-10 00:00:00'), (7, 3, 4, NULL, 0, 500, '2024-06-10 00:00:00'), "
            "(8, 4, 4, NULL, 500, 0, '2024-12-31 23:59:59'), (9, 4, 6, NULL, 0, 500, '2024-12-31 23:59:59'), "
            "(10, 4, 6, NULL, 500, 0, '2024-12-31 23:59:59'), (11, 4, 8, 2, 0, 500, '2024-12-31 23:59:59'), "
            "(12, 5, 1, 1, 1800, 0, '2025-01-01 00:00:00'), (13, 5, 2, NULL, 0, 1000, '2025-01-01 00:00:00'), "
            "(14, 5, 3, NULL, 0, 300, '2025-01-01 00:00:00'), (15, 5, 8, 2, 0, 500, '2025-01-01 00:00:00')",
        "('A1', 'ACTIVO', 1, 0, NULL), ('A10207', 'Caixa e depósitos bancários', 1, 1, NULL), "
            "('P10101', 'Capital subscrito', 2, 1, NULL), ('P10104', 'Resultados transitados', 2, 1, NULL), "
            "('P10105', 'Resultado líquido do período', 2, 1, NULL), ('P10303', 'Financiamentos obtidos', 2, 1, NULL)"});
}

}  // namespace fixture
