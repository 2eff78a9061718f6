#pragma once
// The library's classes: "ZUR_Vazideviriv.General" opens the journal entry of a
// lancamento_id; "ZUR_Vazideviriv.GeneralDetails" the entry that holds a line
// (diario_id), selecting the line and reporting it back when the window closes.
//
// Each class object owns one entry window, made at its first call and reused by the
// next ones. A class object released while its window is open leaves the window working;
// the window then frees itself when it closes.
//
// Row sets (tRs) cross libraries as one row, a map of field name to value, or as a list
// of such maps; the key is looked for over the rows in order and no caller's cursor moves.
// Every member does nothing until the library has logged in (sm::IsLoggedIn()).
#include <QPointer>
#include <QVariant>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLogin.h"

namespace journal {

class frmMain;

class General : public sm::ModuleGeneral {
    Q_OBJECT
public:
    explicit General(QObject* parent = nullptr);
    ~General() override;

    // A new entry in this object's window, at once. Table, PKey and Contacto_ID are
    // accepted and ignored.
    Q_INVOKABLE void NovoRegisto(const QVariant& Table, const QVariant& PKey = QVariant(),
                                 const QVariant& Contacto_ID = QVariant(), const QVariant& Caller = QVariant());
    // The entry of PKey in this object's window, at once.
    Q_INVOKABLE void Registo(const QVariant& tRs, const QVariant& PKey = QVariant(), const QVariant& Tabela = QVariant(),
                             const QVariant& StrWhere = QVariant(), const QVariant& Caller = QVariant());
    // A new entry, shown owned by the caller's window.
    Q_INVOKABLE void ObjectNew(const QVariant& Table, const QVariant& PKey = QVariant(),
                               const QVariant& Contacto_ID = QVariant(), const QVariant& Caller = QVariant(),
                               const QVariant& clCurrentIndex = QVariant(), const QVariant& clCurrentObject = QVariant(),
                               const QVariant& clLast_Related_ID = QVariant());
    // The entry of PKey, shown owned by the caller's window.
    Q_INVOKABLE void ObjectOpen(const QVariant& tRs, const QVariant& PKey = QVariant(),
                                const QVariant& Tabela = QVariant(), const QVariant& StrWhere = QVariant(),
                                const QVariant& Caller = QVariant(), const QVariant& clCurrentIndex = QVariant(),
                                const QVariant& clCurrentObject = QVariant(),
                                const QVariant& clLast_Related_ID = QVariant());

    // This object's window (made when missing).
    frmMain* Window();
    // The window if it exists, without making one.
    frmMain* ExistingWindow() const { return window_.data(); }

protected:
    // GeneralDetails opens by line.
    virtual bool byLine() const { return false; }

private:
    struct Key {
        int entry = 0;
        int line = 0;
    };
    sm::ErrorContext errors() const;
    Key findKey(const QVariant& tRs, const QVariant& PKey) const;
    void setCallers(const QVariant& Caller);
    void showFor(const QVariant& Caller);

    QPointer<frmMain> window_;
};

class GeneralDetails : public General {
    Q_OBJECT
public:
    using General::General;

protected:
    bool byLine() const override { return true; }
};

}  // namespace journal
