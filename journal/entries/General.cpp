#include "journal/entries/General.h"

#include <QVariantList>
#include <QVariantMap>
#include <limits>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modParentsForm.h"
#include "journal/entries/frmMain.h"
#include "platform/com/Com.h"
#include "platform/error/Error.h"

namespace journal {
namespace {

bool isEmptyArgument(const QVariant& v) {
    if (!v.isValid() || v.isNull() || com::isMissing(v)) return true;
    return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
}

// The whole number of a value, halves to the even neighbour; anything else is a type
// mismatch, a number beyond 32 bits an overflow.
int toLong(const QVariant& v) {
    const auto d = util::Decimal::fromVariant(v);
    if (!d) throw err::Error(err::TypeMismatch, QStringLiteral("Type mismatch"));
    const auto n = d->rounded(0).toInt64();
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        throw err::Error(6, QStringLiteral("Overflow"));
    return int(*n);
}

int optionalLong(const QVariant& v) { return isEmptyArgument(v) ? 0 : toLong(v); }

QObject* objectOf(const QVariant& v) {
    if (v.metaType().flags() & QMetaType::PointerToQObject) return *static_cast<QObject* const*>(v.constData());
    return nullptr;
}

// The rows of a row set as it crosses libraries.
QList<QVariantMap> rowsOf(const QVariant& tRs) {
    if (tRs.typeId() == QMetaType::QVariantMap) return {tRs.toMap()};
    if (tRs.typeId() == QMetaType::QVariantList) {
        QList<QVariantMap> rows;
        for (const QVariant& row : tRs.toList()) {
            if (row.typeId() != QMetaType::QVariantMap)
                throw err::Error(err::TypeMismatch, QStringLiteral("Type mismatch"));
            rows << row.toMap();
        }
        return rows;
    }
    throw err::Error(424, QStringLiteral("Object required"));
}

// A field of a row by name, without regard to case.
QVariant fieldOf(const QVariantMap& row, const QString& name) {
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    throw err::Error(3265, QStringLiteral("Item cannot be found in the collection corresponding to the requested name "
                                          "or ordinal."));
}

}  // namespace

General::General(QObject* parent) : sm::ModuleGeneral(parent) {}

General::~General() {
    if (!window_) return;
    // An open window goes on working for its user and frees itself when it closes.
    if (window_->IsLoaded()) window_->SetOrphan();
    else delete window_.data();
}

frmMain* General::Window() {
    if (!window_) window_ = new frmMain();
    return window_;
}

General::Key General::findKey(const QVariant& tRs, const QVariant& PKey) const {
    Key key;
    if (isEmptyArgument(PKey)) return key;
    const QList<QVariantMap> rows = rowsOf(tRs);
    if (rows.isEmpty()) throw err::Error(3021, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                                             "been deleted."));
    const int wanted = toLong(PKey);
    const QString field = byLine() ? QStringLiteral("diario_id") : QStringLiteral("lancamento_id");
    int found = 0;  // back on the first row when no row holds the key
    for (int i = 0; i < rows.size(); ++i) {
        const auto v = util::Decimal::fromVariant(fieldOf(rows[i], field));
        if (v && *v == util::Decimal::fromInteger(wanted)) {
            found = i;
            break;
        }
    }
    if (byLine()) {
        key.entry = toLong(fieldOf(rows[found], QStringLiteral("lancamento_id")));
        key.line = wanted;
    } else {
        key.entry = wanted;
    }
    return key;
}

sm::ErrorContext General::errors() const {
    sm::ErrorContext ctx = frmMain::Vazideviriv();
    ctx.object = byLine() ? QStringLiteral("GeneralDetails") : QStringLiteral("General");
    return ctx;
}

void General::setCallers(const QVariant& Caller) {
    frmMain* w = Window();
    w->MainClass = this;
    w->CallbackClass = objectOf(Caller);
}

// Shown modeless, owned by a proxy of the caller's window when it gives one.
void General::showFor(const QVariant& Caller) {
    frmMain* w = Window();
    QObject* caller = objectOf(Caller);
    if (caller) {
        sm::SetToDeletion();
        w->frmParent = sm::GetNewParent(caller);
    } else {
        w->frmParent = nullptr;
    }
    w->ShowOwned();
}

void General::NovoRegisto(const QVariant&, const QVariant&, const QVariant&, const QVariant& Caller) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("NovoRegisto"), [&] {
        setCallers(Caller);
        Window()->DoInsert(nullptr);
    });
}

void General::Registo(const QVariant& tRs, const QVariant& PKey, const QVariant&, const QVariant&,
                      const QVariant& Caller) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("Registo"), [&] {
        Key key = findKey(tRs, PKey);
        setCallers(Caller);
        frmMain* w = Window();
        if (!w->IsLoaded()) w->Load();
        w->DoOpen(key.entry, key.line);
    });
}

void General::ObjectNew(const QVariant&, const QVariant&, const QVariant&, const QVariant& Caller,
                        const QVariant& clCurrentIndex, const QVariant& clCurrentObject,
                        const QVariant& clLast_Related_ID) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("ObjectNew"), [&] {
        setCallers(Caller);
        frmMain* w = Window();
        w->Lancamento_ID = 0;
        w->clCurrentIndex = optionalLong(clCurrentIndex);
        w->clCurrentObject = optionalLong(clCurrentObject);
        w->clLast_Related_ID = optionalLong(clLast_Related_ID);
        if (!w->IsLoaded()) w->StartNew = true;
        else w->DoInsert(nullptr);
        showFor(Caller);
    });
}

void General::ObjectOpen(const QVariant& tRs, const QVariant& PKey, const QVariant&, const QVariant&,
                         const QVariant& Caller, const QVariant& clCurrentIndex, const QVariant& clCurrentObject,
                         const QVariant& clLast_Related_ID) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("ObjectOpen"), [&] {
        const Key key = findKey(tRs, PKey);
        setCallers(Caller);
        frmMain* w = Window();
        w->Lancamento_ID = key.entry;
        if (byLine()) w->Diario_ID = key.line;
        w->clCurrentIndex = optionalLong(clCurrentIndex);
        w->clCurrentObject = optionalLong(clCurrentObject);
        w->clLast_Related_ID = optionalLong(clLast_Related_ID);
        if (!w->IsLoaded()) w->StartOpen = true;
        else w->DoOpen(w->Lancamento_ID, w->Diario_ID);
        showFor(Caller);
    });
}

}  // namespace journal

// The library's one export: its classes by programmatic identifier.
COM_EXPORT QObject* ComCreateObject(const char* progId) {
    const QString id = QString::fromUtf8(progId);
    if (id.compare(QLatin1String("ZUR_Vazideviriv.General"), Qt::CaseInsensitive) == 0) return new journal::General;
    if (id.compare(QLatin1String("ZUR_Vazideviriv.GeneralDetails"), Qt::CaseInsensitive) == 0)
        return new journal::GeneralDetails;
    return nullptr;
}
