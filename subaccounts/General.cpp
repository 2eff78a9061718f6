#include "subaccounts/General.h"

#include "Shared_Modules/modArguments.h"
#include "Shared_Modules/modLogin.h"
#include "Shared_Modules/modParentsForm.h"
#include "Shared_Modules/modSession.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"

namespace subaccounts {

General::General(QObject* parent) : QObject(parent) {}

General::~General() {
    if (!card_) return;
    // An open card goes on working for its user and frees itself when it closes.
    if (card_->IsLoaded() || card_->isVisible()) card_->SetOrphan();
    else delete card_.data();
}

sm::ErrorContext General::errors() { return Errors(QStringLiteral("General")); }

frmMain* General::Card() {
    if (!card_) card_ = new frmMain();
    return card_;
}

bool General::Login(QString User, QString Password) {
    // One branch for the connection values and the templates: the program's own when
    // the suite names it, so that a stale "Contabilidade" never leads elsewhere.
    sm::Module().RegistryServer = SettingsBranch();
    return sm::ModuleLogin(User, Password);
}

int General::subAccountOf(const QVariant& tRs, const QVariant& PKey) {
    if (sm::IsEmptyArgument(PKey)) return 0;
    sm::FindRow(sm::RowsOf(tRs), QStringLiteral("sub_conta_id"), sm::WholeNumber(PKey));
    return sm::WholeNumber(PKey);
}

void General::setCallers(const QVariant& Caller) {
    frmMain* card = Card();
    card->MainClass = this;
    card->CallBackClass = sm::ObjectOf(Caller);
}

// Shown modeless, owned by a proxy of the caller's window when it gives one.
void General::showFor(const QVariant& Caller) {
    frmMain* card = Card();
    if (QObject* caller = sm::ObjectOf(Caller)) {
        sm::SetToDeletion();
        card->frmParent = sm::GetNewParent(caller);
    } else {
        card->frmParent = nullptr;
    }
    card->ShowOwned();
}

void General::NovoRegisto(const QVariant&, const QVariant&, const QVariant&, const QVariant& Caller) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("NovoRegisto"), [&] {
        setCallers(Caller);
        frmMain* card = Card();
        if (!card->IsLoaded()) card->Load();
        if (!card->IsLoaded()) return;  // its load was not read: the box told it
        card->DoInsert();
    });
}

void General::Registo(const QVariant& tRs, const QVariant& PKey, const QVariant&, const QVariant&,
                      const QVariant& Caller) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("Registo"), [&] {
        const int id = subAccountOf(tRs, PKey);
        setCallers(Caller);
        frmMain* card = Card();
        if (!card->IsLoaded()) card->Load();
        if (!card->IsLoaded()) return;  // its load was not read: the box told it
        card->DoOpen(id);
    });
}

void General::ObjectNew(const QVariant&, const QVariant&, const QVariant&, const QVariant& Caller,
                        const QVariant& clCurrentIndex, const QVariant& clCurrentObject,
                        const QVariant& clLast_Related_ID) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("ObjectNew"), [&] {
        setCallers(Caller);
        frmMain* card = Card();
        card->SubConta_ID = 0;
        card->clCurrentIndex = sm::OptionalWholeNumber(clCurrentIndex);
        card->clCurrentObject = sm::OptionalWholeNumber(clCurrentObject);
        card->clLast_Related_ID = sm::OptionalWholeNumber(clLast_Related_ID);
        // The card is shown in its owner's care first and its picker opened after it: every
        // window that appears comes to the front, so the picker, the last, stays in front of
        // the card, which waits behind it until an account is chosen.
        showFor(Caller);
        card->DoInsert(true);
        if (frmFindConta* picker = card->Picker()) {
            picker->raise();
            picker->activateWindow();
        }
    });
}

void General::ObjectOpen(const QVariant& tRs, const QVariant& PKey, const QVariant&, const QVariant&,
                         const QVariant& Caller, const QVariant& clCurrentIndex, const QVariant& clCurrentObject,
                         const QVariant& clLast_Related_ID) {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(errors(), QStringLiteral("ObjectOpen"), [&] {
        const int id = subAccountOf(tRs, PKey);
        setCallers(Caller);
        frmMain* card = Card();
        card->clCurrentIndex = sm::OptionalWholeNumber(clCurrentIndex);
        card->clCurrentObject = sm::OptionalWholeNumber(clCurrentObject);
        card->clLast_Related_ID = sm::OptionalWholeNumber(clLast_Related_ID);
        // A card showing another sub-account takes the new one's id only once it is read:
        // never one sub-account's fields under another's id.
        if (!card->IsLoaded()) {
            card->SubConta_ID = id;
            card->StartOpen = true;
        } else {
            card->DoOpen(id);
        }
        // What was not read is not shown: an unloaded card stays closed (ShowOwned), a
        // loaded one keeps the sub-account it showed.
        if (sm::LostLinkTold() && card->IsLoaded()) return;
        showFor(Caller);
    });
}

}  // namespace subaccounts
