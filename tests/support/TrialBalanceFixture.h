#pragma once
// A small ledger for the trial-balance tests, the same on both engines: classes 1, 2, 6
// and 7 a few levels deep, sub-accounts, and entries that sit on every edge of the
// period of March 2024 (its first second, its last second, the day after, earlier in
// the year, the year before), on the normal, adjustment and closing journals, open,
// with a null finalised flag and without a journal. Amounts end in 0.125 and 0.375.
//
// Lines (debit / credit), all in finalised entries unless said:
//   E1 01-03 00:00:00 Diário Geral     111 100.125 / 721 100.125
//   E2 31-03 23:59:59 Diário Geral     2111.0001 50.375 / 721 50.375   (finalizado null)
//   E3 15-03          Diário Geral     6221 999 / 111 999                (open)
//   E4 10-03          Regularizações   6221 20 / 121.0001 20             (header dated 28-02)
//   E5 31-03 12:00    Encerramento     721 10 / 6221 10
//   E6 01-04 00:00:00 Diário Geral     111 7 / 721 7
//   E7 15-01          Diário Geral     121.0001 1000 / 111 1000
//   E8 31-12-2023 23:59:59 Diário Geral 111 500 / 721 500
//   E9 05-03          no journal (0)   111 1 / 2111.0001 1
//   E10 20-03         Diário Geral     2111 30 / 721 30
// Account 13 and sub-account 2111.0002 have no lines.
namespace ado {
class Connection;
}

namespace fixture {

void LoadTrialBalanceLedger(ado::Connection& c);

}  // namespace fixture
