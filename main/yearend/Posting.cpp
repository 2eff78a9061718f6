#include "main/yearend/Posting.h"

#include <QRegularExpression>
#include <QVector>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modContadores.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modFechos.h"
#include "Shared_Modules/modLostWrites.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/dates/Dates.h"

namespace yearend {
namespace {

OpenTransaction g_open;
std::function<void(const QString&)> g_stepHook;

sm::ErrorContext postingErrors() { return session::MenuContext(QStringLiteral("modGeneral")); }

ado::Connection& db() { return session::Session().SqlServer; }

// What the boxes say of a movement, and of the entry, whose link was lost.
sm::WriteTexts movementTexts() {
    return sm::WriteTextsOf(QStringLiteral("o movimento"), false,
                            QStringLiteral("o movimento na conta corrente do contacto"), QStringLiteral("ZUR"));
}
sm::WriteTexts entryTexts() {
    return sm::WriteTextsOf(QStringLiteral("o lançamento"), false, QStringLiteral("o lançamento no diário"),
                            QStringLiteral("ZUR"));
}

// The guard of a stage that writes, as sm::guarded with the posting's reporting: a write
// lost with its link (or a read of the stage, which then writes nothing) gets its one box
// and is reported once; the stage answers true only when `mayBeWritten` and the server
// says the write was made.
template <class F>
bool guardedWrite(const QString& procedure, const sm::WriteTexts& texts, bool mayBeWritten, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        if (const auto fate = sm::TellLostWrite(db(), e, postingErrors(), procedure, texts)) {
            g_open.lostWriteTold = true;
            return mayBeWritten && *fate == sm::WriteFate::Written;
        }
        const auto d = sm::Describe(e);
        sm::ReportError(postingErrors(), procedure, d.first, d.second);
        return false;
    }
}

// A movement's literals (its two statements travel together as one write transaction).
QString amount(util::Money m) { return sm::SqlField(m.toVariant(), sm::SqlNumber); }
QString text(const QVariant& v) { return sm::SqlField(v, sm::SqlText); }
// The posting's values, to bind: its statements run once per posting with other values,
// so they go to the database with their values apart and stay prepared.
QVariant amountValue(util::Money m) { return sm::SqlValue(m.toVariant(), sm::SqlNumber); }
QVariant textValue(const QVariant& v) { return sm::SqlValue(v, sm::SqlText); }

// The integration type, by its id.
const QString TypeQuery = QStringLiteral("SELECT * FROM tbContactos_ContasCorrentes_Tipos WHERE tipo_id = ?");

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }
// An account column counts as filled when it holds more than blanks.
bool filled(const QVariant& v) { return !isNull(v) && !v.toString().trimmed().isEmpty(); }

// The posting's own messages: the message, the separator and the request to tell the
// maker (with a comma after "problema" from ERRO 009 on).
void postingMessage(const QString& message, bool comma) {
    ui::MessageBox(message + QStringLiteral("\n\r\n\r") +
                       (comma ? QStringLiteral("Informe a Quendra sobre este problema, indicado o conteúdo desta mensagem.")
                              : QStringLiteral("Informe a Quendra sobre este problema indicado o conteúdo desta mensagem.")),
                   ui::OKOnly | ui::Critical, QStringLiteral("ZUR"));
}

// One leg of the entry: where it books and, once known, its account and sub-account.
struct Leg {
    int contact = 0;
    int kind = 0;
    qint64 key = 0;
    QString accountCode;  // as the integration type gives it
    bool debit = true;
    util::Money amount;
    // Stage 3.
    QVariant contaId, codigo, contaDescrit;
    // Stage 4.
    QVariant subContaId, subcodigo, subDescrit;
};

// The kind tables: the firms, the clients and the insurers.
struct KindTable {
    const char* table;
    const char* key;
};
const KindTable* kindTable(int kind) {
    static const KindTable tables[] = {{"tbEmpresas", "empresa_id"},
                                       {"tbClientes", "cliente_id"},
                                       {"tbSeguradoras", "seguradora_id"}};
    return kind >= 1 && kind <= 3 ? &tables[kind - 1] : nullptr;
}

// A contact's key in the kind's table (the lowest key when there are several), as a
// subquery of one value with the contact's id to bind; it reads Null when the contact is
// not of that kind.
QString keyQuery(const KindTable& t) {
    return QStringLiteral("(SELECT %1 FROM %2 WHERE contacto_id = ? ORDER BY %1")
               .arg(QLatin1String(t.key), QLatin1String(t.table)) +
           db().dialect().limit(1) + QStringLiteral(")");
}

// The identity of the row an INSERT … RETURNING statement wrote (Null when none came
// back): one round trip, where reading the connection's last identity afterwards is two.
QVariant insertedId(ado::Connection& cn, const QString& insertReturning, const QVariantList& values) {
    ado::Recordset rs = cn.openRecordset(insertReturning, values);
    return rs.eof() ? QVariant() : rs.value(0);
}

// The sub-account code that makes the full code 11 characters long (or longer, with no
// zeros, when the tail does not fit).
QString subCode(const QString& accountCode, const QString& tail) {
    const int zeros = 11 - int(accountCode.size()) - int(tail.size());
    return zeros > 0 ? QString(zeros, QLatin1Char('0')) + tail : tail;
}

// Stage 4 for one leg whose contact has no sub-account under the leg's account yet:
// creates it. False after ERRO 009..012.
bool createSubAccount(Leg& leg, const QDateTime& entryDate) {
    ado::Connection& cn = db();
    QString code;
    QVariant name;
    QVariant obs;
    if (leg.kind == 1) {
        code = subCode(leg.accountCode, QStringLiteral("1"));
        name = QStringLiteral("Subconta do Sistema");
    } else {
        code = subCode(leg.accountCode, QString::number(leg.key));
        ado::Recordset c =
            cn.openRecordset(QStringLiteral("SELECT nome_union FROM tbContactos WHERE contacto_id = ?"), {leg.contact});
        if (!c.eof()) name = c.value(0);
        obs = leg.kind == 2 ? QStringLiteral("Segurado") : QStringLiteral("Companhia de Seguros");
    }
    Step(QStringLiteral("posting:subaccount"));
    const QVariant id = insertedId(
        cn,
        QStringLiteral("INSERT INTO tbZUR_VuvUdedez (conta_id, subcodigo, system, descrit, obs, contacto_id, "
                       "created_date, created_by) VALUES (?, ?, 1, ?, ?, ?, ?, ?) RETURNING sub_conta_id"),
        {leg.contaId.toLongLong(), sm::SqlValue(code, sm::SqlTextEmpty), textValue(name), obs, leg.contact,
         sm::SqlValue(entryDate, sm::SqlDate), textValue(session::Session().SessionUser)});
    if (isNull(id)) return false;
    leg.subContaId = id;
    leg.subcodigo = code;
    // The line takes the name as the sub-account keeps it (trimmed, null when empty).
    const QString stored = name.toString().trimmed();
    leg.subDescrit = stored.isEmpty() ? QVariant() : QVariant(stored);
    return true;
}

// The first row of every group of a read made of one SELECT per group (UNION ALL),
// each giving its group's number in column `column`, ordered by group; a row without a
// group is passed over.
template <class OnRow>
void firstOfEachGroup(ado::Recordset& rs, int column, OnRow onRow) {
    qint64 last = -1;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        if (isNull(rs.value(column))) continue;
        const qint64 group = rs.value(column).toLongLong();
        if (group == last) continue;
        last = group;
        onRow(int(group));
    }
}

void rollback(ado::Connection& cn) {
    if (cn.transactionDepth() == 0) return;
    try {
        cn.rollbackTrans();
    } catch (...) {
    }
}

bool validSuffix(const QString& suffix) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_]*$"));
    return allowed.match(suffix).hasMatch();
}

bool post();

}  // namespace

const OpenTransaction& CurrentTransaction() { return g_open; }

void SetStepHook(std::function<void(const QString&)> hook) { g_stepHook = std::move(hook); }

void Step(const QString& step) {
    if (g_stepHook) g_stepHook(step);
}

void ResetOpenTransaction() {
    if (g_open.collecting && g_open.legsReceived > 0)
        sm::ReportError(postingErrors(), QStringLiteral("ResetOpenTransaction"), err::InvalidArgument,
                        QStringLiteral("Transacção por completar abandonada: tipo %1, %2 de %3 movimentos, related_id %4.")
                            .arg(g_open.type)
                            .arg(g_open.legsReceived)
                            .arg(g_open.expectedLegs)
                            .arg(g_open.relatedId));
    const QDateTime entryDate = g_open.entryDate;
    g_open = OpenTransaction();
    g_open.entryDate = entryDate;
}

bool WriteInContasCorrentes(int contactId, int typeId, int relatedId, util::Money debit, util::Money credit,
                            const QString& description, const QString& tableSuffix,
                            const std::optional<QDateTime>& date, const std::optional<QString>& author) {
    if (!g_open.collecting) {
        const QDateTime entryDate = g_open.entryDate;
        g_open = OpenTransaction();
        g_open.entryDate = entryDate;
    }
    ado::Connection& cn = db();
    const bool recorded = guardedWrite(QStringLiteral("WriteInContasCorrentes"), movementTexts(), true, [&] {
        if (!validSuffix(tableSuffix))
            throw err::Error(err::InvalidArgument,
                             QStringLiteral("Sufixo de tabela inválido: \"%1\".").arg(tableSuffix));
        QString when;
        if (date) {
            when = sm::SqlField(dates::At(date->date()), sm::SqlDate);
            g_open.entryDate = *date;
        } else {
            when = QStringLiteral("GETDATE()");
            g_open.entryDate = session::GetServerDate();
        }
        const QString who = text(author ? *author : session::Session().SessionUser);
        const QString totals = QStringLiteral("tbContactos_Totais_Acumulados") + tableSuffix;
        // Added in the database, so two workstations never overwrite each other's totals;
        // a Null total stays Null. The row and the totals are one write transaction.
        Step(QStringLiteral("movement:row"));
        const QString row = QStringLiteral("INSERT INTO tbContactos_ContasCorrentes") + tableSuffix +
                            QStringLiteral(" (contacto_id, tipo_id, related_id, data, debito, credito, descrit, created_by) "
                                           "VALUES (") +
                            QStringLiteral("%1, %2, %3, ").arg(contactId).arg(typeId).arg(relatedId) + when +
                            QStringLiteral(", ") + amount(debit) + QStringLiteral(", ") + amount(credit) +
                            QStringLiteral(", ") + text(description) + QStringLiteral(", ") + who + QStringLiteral(")");
        Step(QStringLiteral("movement:totals"));
        const QString sums = QStringLiteral("INSERT INTO ") + totals + QStringLiteral(" (contacto_id, tdebitos, tcreditos) VALUES (") +
                             QString::number(contactId) + QStringLiteral(", ") + amount(debit) + QStringLiteral(", ") +
                             amount(credit) + QStringLiteral(") ON CONFLICT (contacto_id) DO UPDATE SET tdebitos = ") +
                             totals + QStringLiteral(".tdebitos + excluded.tdebitos, tcreditos = ") + totals +
                             QStringLiteral(".tcreditos + excluded.tcreditos");
        cn.executeWriteTrans({row, sums});
        return true;
    });
    if (!recorded) {
        ResetOpenTransaction();
        return false;
    }

    if (g_open.collecting) {
        if (typeId != g_open.type) {
            ResetOpenTransaction();
            return false;
        }
        switch (g_open.legsReceived) {
        case 1:
            g_open.contact2 = contactId;
            break;
        case 2:
            g_open.amount2 = debit.isZero() ? credit : debit;
            break;
        default:
            break;
        }
        ++g_open.legsReceived;
        if (g_open.legsReceived < g_open.expectedLegs) return true;
        g_open.collecting = false;
        return WriteInZUR();
    }

    // The first leg: the type says how many legs to expect. The posting stops here when
    // the type cannot be read: its entry will not be written.
    return guardedWrite(QStringLiteral("WriteInContasCorrentes"), entryTexts(), false, [&] {
        ado::Recordset rs = cn.openRecordset(TypeQuery, {typeId});
        if (rs.eof()) {
            postingMessage(QStringLiteral("ERRO 001: não foi possível abrir o tipo do lançamento na conta ZUR."), false);
            return false;
        }
        g_open.collecting = true;
        g_open.expectedLegs = 2;
        for (const char* column : {"contacto1_debito_2", "contacto1_credito_2", "contacto2_debito_2", "contacto2_credito_2"})
            if (filled(rs.value(QLatin1String(column)))) g_open.expectedLegs = 4;
        g_open.legsReceived = 1;
        g_open.type = typeId;
        g_open.relatedId = relatedId;
        g_open.contact1 = contactId;
        g_open.description = description;
        g_open.amount1 = debit.isZero() ? credit : debit;
        return true;
    });
}

bool WriteInZUR() {
    ado::Connection& cn = db();
    const bool ok = guardedWrite(QStringLiteral("WriteInZUR"), entryTexts(), true, [&] {
        try {
            return post();
        } catch (...) {
            rollback(cn);
            throw;
        }
    });
    return ok;
}

namespace {

bool post() {
    ado::Connection& cn = db();
    OpenTransaction& t = g_open;

    // Stage 1: the integration type.
    ado::Recordset type = cn.openRecordset(TypeQuery, {t.type});
    if (type.eof()) {
        postingMessage(QStringLiteral("ERRO 004: não foi possível abrir o tipo do lançamento na conta ZUR.."), false);
        return false;
    }
    const QVariant journalValue = type.value(QStringLiteral("tipo_diario_id"));
    const qint64 journal = isNull(journalValue) ? 0 : journalValue.toLongLong();
    const QVariant typeName = type.value(QStringLiteral("descrit"));
    if (isNull(typeName)) throw err::invalidUseOfNull();
    const QVariant kind1 = type.value(QStringLiteral("conta1_tipo"));
    if (isNull(kind1)) {
        postingMessage(QStringLiteral("ERRO 020: não foi possível determinar o tipo de conta 1."), false);
        return false;
    }
    const QVariant kind2 = type.value(QStringLiteral("conta2_tipo"));
    if (isNull(kind2)) {
        postingMessage(QStringLiteral("ERRO 021: não foi possível determinar o tipo de conta 2."), false);
        return false;
    }
    const bool secondPair = !t.amount2.isZero();
    QVector<Leg> legs(secondPair ? 4 : 2);
    for (int pair = 0; pair < (secondPair ? 2 : 1); ++pair) {
        const QString suffix = pair == 0 ? QString() : QStringLiteral("_2");
        const auto col = [&](const char* name) { return type.value(QLatin1String(name) + suffix); };
        Leg& a = legs[pair * 2];
        Leg& b = legs[pair * 2 + 1];
        a.accountCode = filled(col("contacto1_credito")) ? col("contacto1_credito").toString()
                                                         : (isNull(col("contacto1_debito")) ? QString()
                                                                                            : col("contacto1_debito").toString());
        b.accountCode = filled(col("contacto2_credito")) ? col("contacto2_credito").toString()
                                                         : (isNull(col("contacto2_debito")) ? QString()
                                                                                            : col("contacto2_debito").toString());
        a.debit = filled(col("contacto1_debito"));
        b.debit = !a.debit;
        a.amount = b.amount = pair == 0 ? t.amount1 : t.amount2;
    }

    // Stages 2 and 3 read at once: every key stage 2 may need (contact 1 and contact 2 in
    // the first kind's table, contact 2 and contact 1 in the second's), and the accounts
    // of every leg's code, one row per account found, each row carrying the keys (a row
    // of keys alone when no account is found).
    const int k1 = int(kind1.toLongLong());
    const int k2 = int(kind2.toLongLong());
    const KindTable* t1 = kindTable(k1);
    const KindTable* t2 = kindTable(k2);
    QVariantList values;
    // Without a first kind's table there is no key 1 to look for.
    QStringList keyReads;
    const auto key = [&](const KindTable* table, int contact) {
        keyReads << (table ? keyQuery(*table) : QStringLiteral("NULL"));
        if (table) values << contact;
    };
    key(t1, t.contact1);
    key(t1, t.contact2);
    key(t1 ? t2 : nullptr, t.contact2);
    key(t1 ? t2 : nullptr, t.contact1);
    QStringList codes;
    QStringList accountReads;
    for (const Leg& leg : legs) {
        if (codes.contains(leg.accountCode)) continue;
        accountReads << QStringLiteral("SELECT %1 AS n, conta_id, codigo, descrit FROM tbZUR_Contas WHERE codigo = ?")
                            .arg(codes.size());
        values << sm::SqlValue(leg.accountCode, sm::SqlTextEmpty);
        codes << leg.accountCode;
    }
    ado::Recordset read = cn.openRecordset(
        QStringLiteral("SELECT ") + keyReads.join(QStringLiteral(", ")) +
            QStringLiteral(", a.n, a.conta_id, a.codigo, a.descrit FROM (SELECT 1 AS um) o LEFT JOIN (") +
            accountReads.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") a ON 1 = 1 ORDER BY a.n, a.conta_id"),
        values);

    // Stage 2: the contacts' keys; contact 1 must be of the first kind, else the two
    // change places.
    qint64 key1 = 0, key2 = 0;
    {
        // Contact 1 in kind 1, contact 2 in kind 1, contact 2 in kind 2, contact 1 in kind 2.
        qint64 keys[4] = {0, 0, 0, 0};
        read.moveFirst();
        for (int i = 0; i < 4; ++i)
            if (!read.eof() && !isNull(read.value(i))) keys[i] = read.value(i).toLongLong();
        key1 = keys[0];
        bool swapped = false;
        if (key1 == 0 && t1) {
            key1 = keys[1];
            swapped = key1 != 0;
            if (swapped) std::swap(t.contact1, t.contact2);
        }
        if (key1 == 0) {
            postingMessage(QStringLiteral("ERRO 002: não foi possível determinar a Key (nº da conta ZUR) do Contacto1."),
                           false);
            return false;
        }
        key2 = swapped ? keys[3] : keys[2];
    }
    if (key2 == 0) {
        postingMessage(QStringLiteral("ERRO 003: não foi possível determinar a Key (nº da conta ZUR) do Contacto2."), false);
        return false;
    }
    for (int i = 0; i < legs.size(); ++i) {
        Leg& leg = legs[i];
        const bool first = i % 2 == 0;
        leg.contact = first ? t.contact1 : t.contact2;
        leg.kind = first ? k1 : k2;
        leg.key = first ? key1 : key2;
    }

    // Stage 3: the accounts, the lowest id for a code held twice.
    {
        QVector<QVariantList> found(codes.size());
        firstOfEachGroup(read, 4, [&](int n) { found[n] = {read.value(5), read.value(6), read.value(7)}; });
        for (int i = 0; i < legs.size(); ++i) {
            Leg& leg = legs[i];
            const QVariantList& account = found[codes.indexOf(leg.accountCode)];
            if (account.isEmpty()) {
                postingMessage(QStringLiteral("ERRO %1: não foi possível abrir a conta do ZUR indicado '")
                                       .arg(5 + i, 3, 10, QLatin1Char('0')) +
                                   leg.accountCode + QStringLiteral("'"),
                               false);
                return false;
            }
            leg.contaId = account[0];
            leg.codigo = account[1];
            leg.contaDescrit = account[2];
        }
    }

    // Stages 4 and 5 in one write transaction: the numbers first ('reg_no' locked, so a
    // second workstation posting for the same contact waits and then finds the
    // sub-account made here), then the sub-accounts, the header and the lines. A message
    // rolls everything back before it shows.
    const auto fail = [&](const QString& message) {
        rollback(cn);
        postingMessage(message, true);
        return false;
    };
    cn.beginWriteTrans();
    // An entry dated inside a closed period is refused before anything of it is written;
    // tested in the transaction, holding the closings, so that a closing recorded by
    // another program until now counts and one recorded later waits for the commit.
    if (sm::IsClosedForWrite(cn, {t.entryDate})) {
        rollback(cn);
        sm::ShowLockedBox(QStringLiteral("Não é possivel realizar o comando! Este registo foi bloqueado."));
        return false;
    }
    Step(QStringLiteral("posting:counters"));
    const sm::RegNumbers numbers = sm::TakeRegNumbersAndYear(cn, int(legs.size()), t.entryDate.date().year());
    const qint64 first = numbers.first;
    const int ano = numbers.year;

    // Stage 4: each leg's sub-account for its contact under its account (the lowest id),
    // read at once for every pair of account and contact; a missing one is created, and
    // a later leg of the same pair takes it.
    {
        QVector<QPair<qint64, int>> pairs;
        QStringList reads;
        QVariantList values;
        for (const Leg& leg : legs) {
            const QPair<qint64, int> pair(leg.contaId.toLongLong(), leg.contact);
            if (pairs.contains(pair)) continue;
            reads << QStringLiteral("SELECT %1 AS n, sub_conta_id, subcodigo, descrit FROM tbZUR_VuvUdedez "
                                    "WHERE conta_id = ? AND contacto_id = ?")
                         .arg(pairs.size());
            values << pair.first << pair.second;
            pairs << pair;
        }
        ado::Recordset rs = cn.openRecordset(
            reads.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY n, sub_conta_id"), values);
        QVector<QVariantList> found(pairs.size());
        firstOfEachGroup(rs, 0, [&](int n) { found[n] = {rs.value(1), rs.value(2), rs.value(3)}; });
        for (int i = 0; i < legs.size(); ++i) {
            Leg& leg = legs[i];
            QVariantList& sub = found[pairs.indexOf(QPair<qint64, int>(leg.contaId.toLongLong(), leg.contact))];
            if (sub.isEmpty()) {
                if (!createSubAccount(leg, t.entryDate))
                    return fail(QStringLiteral("ERRO %1: não foi possível criar uma subconta do ZUR.")
                                    .arg(9 + i, 3, 10, QLatin1Char('0')));
                sub = {leg.subContaId, leg.subcodigo, leg.subDescrit};
            }
            leg.subContaId = sub[0];
            leg.subcodigo = sub[1];
            leg.subDescrit = sub[2];
        }
    }

    const QVariant when = sm::SqlValue(t.entryDate, sm::SqlDate2);
    Step(QStringLiteral("posting:header"));
    const QVariant header = insertedId(
        cn,
        QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, tipo_diario_id, created_by, obs, valor, finalizado, sistema, "
                       "tipo_id) VALUES (?, ?, ?, ?, ?, 1, 1, ?) RETURNING lancamento_id"),
        {when, journal, textValue(session::Session().SessionUser),
         textValue(typeName.toString() + QStringLiteral(": ") + t.description), amountValue(t.amount1), t.type});
    if (isNull(header)) return fail(QStringLiteral("ERRO 013: não foi possível criar um novo lancamento no ZUR."));

    // The lines in one statement, in leg order.
    QStringList rows;
    QVariantList lineValues;
    for (int i = 0; i < legs.size(); ++i) {
        const Leg& leg = legs[i];
        const util::Money zero;
        Step(QStringLiteral("posting:line"));
        rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        lineValues << header.toLongLong() << first + i << ano << leg.contaId.toLongLong() << textValue(leg.codigo)
               << textValue(leg.contaDescrit) << leg.subContaId.toLongLong() << textValue(leg.subcodigo)
               << textValue(leg.subDescrit) << when << textValue(typeName) << textValue(t.description)
               << amountValue(leg.debit ? leg.amount : zero) << amountValue(leg.debit ? zero : leg.amount) << t.type
               << t.relatedId;
    }
    cn.openRecordset(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, reg_no, ano, conta_id, conta, "
                                    "conta_descrit, sub_conta_id, sub_conta, sub_conta_descrit, data, descrit, ref, "
                                    "debito, credito, tipo_id, related_id) VALUES ") +
                         rows.join(QStringLiteral(", ")),
                     lineValues);
    Step(QStringLiteral("posting:commit"));
    cn.commitTrans();
    return true;
}

}  // namespace

}  // namespace yearend
