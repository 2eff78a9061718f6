/*
 * Replaces the contents of the ledger tables with the fixed trial-balance ledger. Five DELETEs
 * empty the tables, lines first and journal types last. The INSERTs then refill them in the
 * opposite order, each row with an explicit id so tests can name accounts, sub-accounts and
 * entries by number.
 */
#include "tests/support/TrialBalanceFixture.h"

#include <QStringList>

#include "platform/ado/Connection.h"

namespace fixture {

void LoadTrialBalanceLedger(ado::Connection& c) {
    // Rows point by id at rows inserted earlier in this list: lines name lancamento_id, conta_id
    // and sub_conta_id, and sub-accounts name conta_id. Removing and inserting in this order never
    // leaves a line pointing at a row that is not there.
    const QStringList statements = {
        QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details"),
        QStringLiteral("DELETE FROM tbZUR_Vazideviriv"),
        QStringLiteral("DELETE FROM tbZUR_VuvUdedez"),
        QStringLiteral("DELETE FROM tbZUR_Contas"),
        QStringLiteral("DELETE FROM tbZUR_Diario_Tipos"),
        QString::fromUtf8("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES "
                          "(1, 'Diário Geral'), (2, 'Regularizações'), (3, 'Encerramento')"),
        QString::fromUtf8(
            "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES "
            "(1, '1', 'Meios financeiros líquidos'), (2, '11', 'Caixa'), (3, '111', 'Caixa sede'), "
            "(4, '12', 'Depósitos à ordem'), (5, '121', 'Banco {Norte}'), (6, '13', 'Outros depósitos'), "
            "(7, '2', 'Contas a receber e a pagar'), (8, '21', 'Clientes'), (9, '211', 'Clientes c/c'), "
            "(10, '2111', 'Clientes gerais'), (11, '6', 'Gastos'), (12, '62', 'Fornecimentos e serviços'), "
            "(13, '622', 'Serviços especializados'), (14, '6221', 'Trabalhos especializados'), "
            "(15, '7', 'Rendimentos'), (16, '72', 'Prestações de serviços'), (17, '721', 'Comissões')"),
        QString::fromUtf8("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit, system) VALUES "
                          "(1, 10, '0001', 'Cliente Ana', 0), (2, 10, '0002', 'Cliente Rui', 0), "
                          "(3, 5, '0001', 'Conta à ordem', 0)"),
        QStringLiteral(
            "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, tipo_diario_id, finalizado, created_by) VALUES "
            "(1, '2024-03-01 00:00:00', 1, 1, 'sa'), (2, '2024-03-31 23:59:59', 1, NULL, 'sa'), "
            "(3, '2024-03-15 00:00:00', 1, 0, 'sa'), (4, '2024-02-28 00:00:00', 2, 1, 'sa'), "
            "(5, '2024-03-31 12:00:00', 3, 1, 'sa'), (6, '2024-04-01 00:00:00', 1, 1, 'sa'), "
            "(7, '2024-01-15 00:00:00', 1, 1, 'sa'), (8, '2023-12-31 23:59:59', 1, 1, 'sa'), "
            "(9, '2024-03-05 00:00:00', 0, 1, 'sa'), (10, '2024-03-20 00:00:00', 1, 1, 'sa')"),
        QStringLiteral(
            "INSERT INTO tbZUR_Vazideviriv_Details "
            "(diario_id, lancamento_id, conta_id, sub_conta_id, debito, credito, data) VALUES "
            "(1, 1, 3, NULL, 100.125, 0, '2024-03-01 00:00:00'), (2, 1, 17, NULL, 0, 100.125, '2024-03-01 00:00:00'), "
            "(3, 2, 10, 1, 50.375, 0, '2024-03-31 23:59:59'), (4, 2, 17, NULL, 0, 50.375, '2024-03-31 23:59:59'), "
            "(5, 3, 14, NULL, 999, 0, '2024-03-15 00:00:00'), (6, 3, 3, NULL, 0, 999, '2024-03-15 00:00:00'), "
            "(7, 4, 14, NULL, 20, 0, '2024-03-10 00:00:00'), (8, 4, 5, 3, 0, 20, '2024-03-10 00:00:00'), "
            "(9, 5, 17, NULL, 10, 0, '2024-03-31 12:00:00'), (10, 5, 14, NULL, 0, 10, '2024-03-31 12:00:00'), "
            "(11, 6, 3, NULL, 7, 0, '2024-04-01 00:00:00'), (12, 6, 17, NULL, 0, 7, '2024-04-01 00:00:00'), "
            "(13, 7, 5, 3, 1000, 0, '2024-01-15 00:00:00'), (14, 7, 3, NULL, 0, 1000, '2024-01-15 00:00:00'), "
            "(15, 8, 3, NULL, 500, 0, '2023-12-31 23:59:59'), (16, 8, 17, NULL, 0, 500, '2023-12-31 23:59:59'), "
            "(17, 9, 3, NULL, 1, 0, '2024-03-05 00:00:00'), (18, 9, 10, 1, 0, 1, '2024-03-05 00:00:00'), "
            "(19, 10, 10, NULL, 30, 0, '2024-03-20 00:00:00'), (20, 10, 17, NULL, 0, 30, '2024-03-20 00:00:00')"),
    };
    // The statements run one at a time on the caller's connection, and no transaction is opened
    // here.
    for (const QString& s : statements) c.execute(s);
}

}  // namespace fixture
