/*
 * Answers the library's outside callers with the journal-entry window frmMain, keeping one
 * instance per General that Window() creates on first need. Each entry point returns at once when
 * no one is logged in; otherwise it runs inside sm::guarded with errors(), whose object name
 * follows byLine(). A call first points the window at this object and at the caller through
 * setCallers. It then acts on a loaded window directly, or leaves ids and a StartNew or StartOpen
 * flag on an unloaded one before showFor shows it.
 */
#include "journal/entries/General.h"

#include "Shared_Modules/modArguments.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modParentsForm.h"
#include "journal/entries/frmMain.h"
#include "platform/com/Com.h"

namespace journal {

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
    // An empty key yields a default Key without reading the rows.
    if (sm::IsEmptyArgument(PKey)) return key;
    const QList<QVariantMap> rows = sm::RowsOf(tRs);
    const int wanted = sm::WholeNumber(PKey);
    // With byLine() the key names a journal line, and the entry is taken from that line's row;
    // otherwise the key is the entry itself and the found row goes unused.
    const QString field = byLine() ? QStringLiteral("diario_id") : QStringLiteral("lancamento_id");
    // Back on the first row when no row holds the key.
    const int found = sm::FindRow(rows, field, wanted);
    if (byLine()) {
        key.entry = sm::WholeNumber(sm::RowField(rows[found], QStringLiteral("lancamento_id")));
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
    // Every call overwrites both, so callbacks go to the most recent caller.
    w->MainClass = this;
    w->CallbackClass = sm::ObjectOf(Caller);
}

// Shown modeless, owned by a proxy of the caller's window when it gives one.
void General::showFor(const QVariant& Caller) {
    frmMain* w = Window();
    QObject* caller = sm::ObjectOf(Caller);
    // A call without a caller clears frmParent, so the window is not left owned by an earlier
    // caller's proxy.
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
        // Registo loads an unloaded window before opening it, whereas ObjectOpen only records the
        // ids and defers the open.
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
        w->clCurrentIndex = sm::OptionalWholeNumber(clCurrentIndex);
        w->clCurrentObject = sm::OptionalWholeNumber(clCurrentObject);
        w->clLast_Related_ID = sm::OptionalWholeNumber(clLast_Related_ID);
        // An unloaded window gets a pending new entry with id 0 instead of an insert now.
        if (!w->IsLoaded()) {
            w->Lancamento_ID = 0;
            w->StartNew = true;
        } else {
            w->DoInsert(nullptr);
            // No new entry came to be opened: the window has closed, and stays closed.
            if (!w->IsLoaded()) return;
        }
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
        w->clCurrentIndex = sm::OptionalWholeNumber(clCurrentIndex);
        w->clCurrentObject = sm::OptionalWholeNumber(clCurrentObject);
        w->clLast_Related_ID = sm::OptionalWholeNumber(clLast_Related_ID);
        // The window takes the entry's id only with its fields: a window showing another
        // entry keeps it (its id and its fields) when this one cannot be read.
        int entry = key.entry, line = byLine() ? key.line : w->Diario_ID;
        if (!w->IsLoaded()) {
            w->Lancamento_ID = entry;
            w->Diario_ID = line;
            w->StartOpen = true;
        } else {
            w->DoOpen(entry, line);
        }
        showFor(Caller);
    });
}

}  // namespace journal

// The library's one export: its classes by programmatic identifier.
COM_EXPORT QObject* ComCreateObject(const char* progId) {
    const QString id = QString::fromUtf8(progId);
    // Names are compared without case; any other name returns nullptr.
    if (id.compare(QLatin1String("ZUR_Vazideviriv.General"), Qt::CaseInsensitive) == 0) return new journal::General;
    if (id.compare(QLatin1String("ZUR_Vazideviriv.GeneralDetails"), Qt::CaseInsensitive) == 0)
        return new journal::GeneralDetails;
    return nullptr;
}
