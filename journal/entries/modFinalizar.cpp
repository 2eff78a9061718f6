#include "journal/entries/modFinalizar.h"

#include <QString>
#include <QVector>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modContadores.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modFechos.h"
#include "journal/entries/modEntries.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/dates/Dates.h"

namespace journal {
namespace {

QString euro(const QVariant& sum) {
    const QVariant v = sum.isValid() && !sum.isNull() ? sum : QVariant(0);
    return util::Format(v, QStringLiteral("€ #,##0.00;€ -#,##0.00"));
}

// An amount as the NUMERIC(19,4) column takes it.
QString amountLiteral(const QVariant& sum) {
    const auto m = util::Money::fromVariant(sum);
    return m ? m->toString(QLatin1Char('.')) : QStringLiteral("0");
}

struct Line {
    int diarioId = 0;
    bool numbered = false;
    QString snapshot;  // "codigo_completo = ..., ..., sub_conta_descrit = ..."
};

}  // namespace

FinaliseResult FinaliseEntry(ado::Connection& cn, const FinaliseInput& in) {
    const QString id = QString::number(in.lancamentoId);
    FinaliseResult result;
    const int depth = cn.transactionDepth();
    cn.beginWriteTrans();
    // A refusal has written nothing: its transaction is rolled back, which releases the
    // lock (a commit would fail after a failed read of the closings, which counts as
    // closed). Inside a caller's transaction the caller ends it.
    const auto refuse = [&](FinaliseStatus status) {
        if (depth == 0) cn.rollbackTrans();
        else cn.commitTrans();
        result.status = status;
        return result;
    };
    try {
        ado::Recordset header = cn.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = ") +
                                                 id + cn.dialect().forUpdate());
        if (header.eof()) {
            return refuse(FinaliseStatus::HeaderGone);
        }
        // The date the entry is finalised with (and, were it finalised already, the one it
        // is stored with): a closing recorded by another workstation since the entry was
        // saved refuses it.
        const QDateTime written = in.day ? dates::At(*in.day) : in.lineDate;
        QVariantList dates{written};
        if (IsFinalised(header.value(QStringLiteral("finalizado")))) dates << header.value(QStringLiteral("data"));
        if (sm::IsClosedForWrite(cn, dates)) {
            return refuse(FinaliseStatus::Closed);
        }
        ado::Recordset sums = cn.openRecordset(
            QStringLiteral("SELECT sum(debito) as debitos, sum(credito) as creditos FROM tbZUR_Vazideviriv_Details "
                           "WHERE lancamento_id = ") + id);
        const QVariant credits = sums.value(QStringLiteral("creditos"));
        if (euro(sums.value(QStringLiteral("debitos"))) != euro(credits)) {
            return refuse(FinaliseStatus::Unbalanced);
        }
        ado::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM vwZUR_Vazideviriv_Details WHERE lancamento_id = ") +
                                             id + QStringLiteral(" ORDER BY diario_id"));
        if (rs.eof()) {
            return refuse(FinaliseStatus::NoLines);
        }
        QVector<Line> lines;
        lines.reserve(rs.recordCount());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            Line l;
            l.diarioId = rs.value(QStringLiteral("diario_id")).toInt();
            const QVariant regNo = rs.value(QStringLiteral("reg_no"));
            l.numbered = regNo.isValid() && !regNo.isNull();
            l.snapshot = QStringLiteral("codigo_completo = ") + sm::SqlField(rs.value(QStringLiteral("codigo_completo_list")), sm::SqlText) +
                         QStringLiteral(", conta = ") + sm::SqlField(rs.value(QStringLiteral("conta_list")), sm::SqlText) +
                         QStringLiteral(", conta_descrit = ") + sm::SqlField(rs.value(QStringLiteral("conta_descrit_list")), sm::SqlText) +
                         QStringLiteral(", sub_conta = ") + sm::SqlField(rs.value(QStringLiteral("sub_conta_list")), sm::SqlText) +
                         QStringLiteral(", sub_conta_descrit = ") +
                         sm::SqlField(rs.value(QStringLiteral("sub_conta_descrit_list")), sm::SqlText);
            if (!l.numbered) ++result.numbered;
            lines << l;
        }
        // Numbers are given in line order, as one block: the first unnumbered line takes
        // the counter's value, the next the one after, and so on.
        qint64 next = 0;
        int ano = 0;
        if (result.numbered > 0) {
            next = result.firstNumber = sm::TakeRegNumbers(cn, result.numbered);
            ano = sm::ExerciseYear(cn, in.yearIfMissing);
        }
        const QString lineDate = sm::SqlField(written, sm::SqlDate);
        for (const Line& l : lines) {
            QString sql = QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET ");
            if (!l.numbered)
                sql += QStringLiteral("reg_no = %1, ano = %2, ").arg(next++).arg(ano);
            sql += l.snapshot + QStringLiteral(", data = ") + lineDate + QStringLiteral(" WHERE diario_id = ") +
                   QString::number(l.diarioId);
            cn.execute(sql);
        }
        QString sql = QStringLiteral("UPDATE tbZUR_Vazideviriv SET finalizado = 1, valor = ") + amountLiteral(credits);
        if (in.day) sql += QStringLiteral(", data = ") + lineDate;
        cn.execute(sql + QStringLiteral(" WHERE lancamento_id = ") + id);
        cn.commitTrans();
        return result;
    } catch (...) {
        if (cn.transactionDepth() > 0) {
            try {
                cn.rollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
}

}  // namespace journal
