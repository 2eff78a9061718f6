#pragma once
// A small ledger for the statements, the same on both engines: 2024 is the period in
// analysis and 2023 the previous one, each with its closing entries finalised.
//
// Links (conta_activo / conta_passivo): 1 A10207; 11 blank (so 111 takes 1's); 12
// A10207 / P10303; 2111 A10202 / P10304; 51 - / P10101; 6 CA0102 (6221 takes it);
// 7 - / GA0101 (721 takes it); 8181 - / P10105; 9 none.
//
//   E1 30-06-2023      Diário Geral   12.0001 1000 / 51 1000
//   E2 31-12-2023 23:59:59 Diário Geral 2111.0001 300 / 721 300
//   E3 31-12-2023      Encerramento   721 300 / 8181 300
//   E4 10-02-2024      Diário Geral   2111.0001 500 / 721 500
//   E5 01-03-2024      Diário Geral   6221 200 / 12.0001 200
//   E6 02-03-2024      Operações      111 80 / 2111.0002 80
//   E7 01-04-2024      Diário Geral   111 999 / 721 999               (open)
//   E8 01-05-2024      Operações      9 50 / 9 50                       (no links)
//   E9 31-12-2024 23:59:59 Encerramento 721 500 / 8181 500
//   E10 31-12-2024 23:59:59 Encerramento 8181 200 / 6221 200
//   E11 01-01-2025 00:00:00 Diário Geral 111 7 / 721 7
//
// The statement layout holds the lines these link to, one total line (A1) and the
// balance sheet's net-result line P10105.
namespace ado {
class Connection;
}

namespace fixture {

void LoadStatementsLedger(ado::Connection& c);

// A second small ledger, the year of a firm whose result account moves outside the closing
// journal: the previous year's result reopened on 1 January and applied in April, the
// year closed into it, and reopened again the next year. Links: 12 A10207 / P10303; 51
// - / P10101; 56 - / P10104; 72 - / GA0101; 811 - / P10105; 81, 818 and 8181 none (the
// tests link them as the chart they try does).
//
//   E1 01-01-2024      Abertura       12.0001 1300 / 51 1000, 8181.0001 300
//   E2 15-04-2024      Diário Geral   8181.0001 300 / 56 300
//   E3 10-06-2024      Diário Geral   12.0001 500 / 72 500
//   E4 31-12-2024 23:59:59 Encerramento 72 500 / 811 500; 811 500 / 8181.0001 500
//   E5 01-01-2025      Abertura       12.0001 1800 / 51 1000, 56 300, 8181.0001 500
//
// The balance-sheet layout: A10207, P10101, P10104, P10105, P10303 and the total A1.
void LoadResultLedger(ado::Connection& c);

}  // namespace fixture
