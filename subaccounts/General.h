#pragma once
// The library's class "ZUR_VuvUdedez.General": the module login and the four members
// that put one sub-account in front of the user in the card "Descrição de Subconta" —
// a new one (begun in the account picker) or an existing one by its sub_conta_id.
//
// Each class object has one card, made at its first member call and reused by the next
// ones. A class object released while its card is open leaves the card working; the card
// then frees itself when it closes.
//
// Row sets (tRs) cross libraries as one row, a map of field name to value, or as a list
// of such maps. Every member but Login does nothing until the library has logged in.
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "Shared_Modules/modErrors.h"

namespace subaccounts {

class frmMain;

class General : public QObject {
    Q_OBJECT
public:
    explicit General(QObject* parent = nullptr);
    ~General() override;

    // The module login, on the settings branch that the suite's shared key names
    // ("...\Shared\PEQ", DataServer), else on "Contabilidade".
    Q_INVOKABLE bool Login(QString User = {}, QString Password = {});
    // A new sub-account in this object's card: the account picker first, the card after.
    // Table, PKey and Contacto_ID are accepted and ignored.
    Q_INVOKABLE void NovoRegisto(const QVariant& Table, const QVariant& PKey = QVariant(),
                                 const QVariant& Contacto_ID = QVariant(), const QVariant& Caller = QVariant());
    // The sub-account PKey in this object's card, at once.
    Q_INVOKABLE void Registo(const QVariant& tRs, const QVariant& PKey = QVariant(), const QVariant& Tabela = QVariant(),
                             const QVariant& StrWhere = QVariant(), const QVariant& Caller = QVariant());
    // The sub-account PKey, shown owned by the caller's window.
    Q_INVOKABLE void ObjectOpen(const QVariant& tRs, const QVariant& PKey = QVariant(),
                                const QVariant& Tabela = QVariant(), const QVariant& StrWhere = QVariant(),
                                const QVariant& Caller = QVariant(), const QVariant& clCurrentIndex = QVariant(),
                                const QVariant& clCurrentObject = QVariant(),
                                const QVariant& clLast_Related_ID = QVariant());
    // A new sub-account, the card shown owned by the caller's window behind the picker.
    Q_INVOKABLE void ObjectNew(const QVariant& Table, const QVariant& PKey = QVariant(),
                               const QVariant& Contacto_ID = QVariant(), const QVariant& Caller = QVariant(),
                               const QVariant& clCurrentIndex = QVariant(), const QVariant& clCurrentObject = QVariant(),
                               const QVariant& clLast_Related_ID = QVariant());

    // This object's card (made when missing); the card if it exists.
    frmMain* Card();
    frmMain* ExistingCard() const { return card_.data(); }

private:
    static sm::ErrorContext errors();
    // The sub-account id of a caller's row set and key; the key's row is looked for.
    static int subAccountOf(const QVariant& tRs, const QVariant& PKey);
    void setCallers(const QVariant& Caller);
    void showFor(const QVariant& Caller);

    QPointer<frmMain> card_;
};

}  // namespace subaccounts
