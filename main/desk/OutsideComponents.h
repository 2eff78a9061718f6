#pragma once
// How the main program names the suite's outside components it creates.
#include <QString>

namespace desk {

// Communications: opens and creates communication records.
inline QString PelvinClass() { return QStringLiteral("{E699BAFC-A0DB-4E97-A1AB-129C177224A6}"); }
inline QString PelvinProgId() { return QStringLiteral("Pelvin.General"); }
// Documents: the F1 shortcut of the menu form.
inline QString DocumentosProgId() { return QStringLiteral("Brevo_Documentos.General"); }
// Notification pop-up.
inline QString NotifyProgId() { return QStringLiteral("BrevoNotify.General"); }
inline QString ErrorReportingProgId() { return QStringLiteral("ErrorReporting.General"); }

}  // namespace desk

#include <QVariantMap>

#include "platform/ado/Recordset.h"

namespace desk {

// The current row of a result, as handed to an outside component: field name -> value.
inline QVariantMap RowOf(const ado::Recordset& rs) {
    QVariantMap row;
    if (rs.eof()) return row;
    for (int i = 0; i < rs.fieldCount(); ++i) row.insert(rs.fieldName(i), rs.value(i));
    return row;
}

}  // namespace desk
