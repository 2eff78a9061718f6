#pragma once
// A deterministic ledger of any size for benchmarks and large-set tests: the same seed
// and options always give the same chart, sub-accounts and entries.
//
// Chart: the classes 1 to 8, every class with seven accounts of two digits, each with
// six of three digits, each with five of four digits, and the rest of `accounts` as
// five-digit accounts under random four-digit ones; the result accounts 81, 811, 818
// and 8181 are made when missing, 811 and 8181 each with a sub-account "0001". Other
// sub-accounts hang under leaf accounts of classes 1 and 2, numbered "0001", "0002", ...
// per account. Entries of 2 to 6 balanced lines (leaf accounts but those under 818;
// lines of accounts with sub-accounts mostly on one) fall on random days of two calendar
// years, most at midnight; about 3% are open and some have a null finalised flag; they
// are spread over nine journals, 'Regularizações' and 'Encerramento' among them. Amounts
// have two to four decimals. A line's date is its entry's. The last two entries close
// the years: on 31 December, in 'Encerramento', the year's result (income less costs of
// its finalised entries, classes 6 and 7) moved from 8110001 to 81810001.
//
// The closing's ledger (Options::closing): the entries fall in `firstYear` alone, every
// leaf account without a sub-account takes "0001" and every line lies on a sub-account;
// there are no closing entries; the results run 6x/7x -> 8110001 -> 81810001 (the
// two-digit accounts of classes 6 and 7 name 8110001 as their closing target, class 8
// names 81810001).
//
// The yearly openings' ledger (Options::openings, a broker's books of many years): the
// entries fall on random days of `openings` calendar years from `firstYear`, none in the
// journal 'Abertura'; each year begins on 1 January with one entry in 'Abertura' holding a
// line on every sub-account (a debit or a credit), written after the year's other entries
// (so that the other lines of that midnight come before it); there are no closing entries.
// With Options::absentShare, that share (in percent) of the sub-accounts is left out of
// the openings, as a sub-account at zero is: half of them from the first year, the rest
// from a random later year (opened in the years before it).
//
// Statement layout: per line type (1 assets "A", 2 equity and liabilities "P", 3 costs
// "CA", 4 income "GA") a root, one assignable line per two-digit account number (1 to 7)
// and a total with its formula. Links: every two-digit account links to the line of its
// second digit (classes 1 and 2 both ways, 3 and 4 assets, 5 and 8 equity, 6 costs, 7
// income); the first three-digit account under each links on its own, the others take
// their parent's; the rest of the chart has no links.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <utility>

namespace ado {
class Connection;
}

namespace ledger {

struct Options {
    quint32 seed = 20240601;
    int accounts = 5000;
    int subAccounts = 2000;
    int lines = 1000000;
    int firstYear = 2023;  // the entries fill this year and the next
    bool closing = false;  // the closing's ledger (above)
    int openings = 0;      // the yearly openings' ledger (above): its number of years
    int absentShare = 0;   // with `openings`: the share of sub-accounts left out (above)
};

struct Journal {
    int id;
    QString name;
};
struct Account {
    int id;
    QString code;
    QString name;
    QString activo;   // conta_activo, empty for none
    QString passivo;  // conta_passivo
    QString apuramento;  // the closing target, empty for none
};
struct LayoutLine {
    QString code;
    QString name;
    int type;        // tipo_id 1 to 4
    int assignable;  // atribuicao
    QString formula;
};
struct SubAccount {
    int id;
    int account;  // index into Ledger::accounts
    QString subcode;
    QString name;
};
struct Entry {
    int id;
    QDateTime date;
    int journal;    // tipo_diario_id; 0 for none
    int finalised;  // 1, 0 (open) or -1 (null)
};
struct Line {
    int entry;       // index into Ledger::entries
    int account;     // index into Ledger::accounts
    int subAccount;  // index into Ledger::subAccounts, -1 for none
    qint64 debit;    // ten-thousandths
    qint64 credit;
};

struct Ledger {
    Options options;
    QVector<Journal> journals;
    QVector<Account> accounts;
    QVector<LayoutLine> layout;
    QVector<SubAccount> subAccounts;
    QVector<Entry> entries;
    QVector<Line> lines;
    // A text that changes whenever the options or the generator change.
    QString fingerprint() const;
};

Ledger Generate(const Options& options);

// Writes the ledger into the connection's database (its chart, journals, sub-accounts,
// entries and lines replaced) in one transaction, through multi-row INSERTs. The
// server's identities then continue after the ids written, so rows inserted later take
// new ones.
void Load(const Ledger& ledger, ado::Connection& c);
// Loads it unless the database already holds this very ledger (kept between runs).
// True when it had to load.
bool EnsureLoaded(const Ledger& ledger, ado::Connection& c);

// Each sub-account's debit and credit totals (ten-thousandths, by sub_conta_id) counted
// here from the lines as the connection's tables hold them, as the card's extract counts
// them: in the order of date (the line's own, else its entry's; lines without any date
// first), registration number (lines without one first) and line id, from the last line
// that has a date and belongs to an entry of an opening journal (named "abertura" in any
// case), that line included; every line when there is none. Sub-accounts without lines
// are left out.
QHash<qint64, std::pair<qint64, qint64>> TotalsFromLastOpening(ado::Connection& c);

}  // namespace ledger
