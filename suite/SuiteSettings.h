#pragma once
// How the suite's components find the program's database: the main program leaves the
// name of its settings branch as DataServer under a key of
// "HKEY_LOCAL_MACHINE\SOFTWARE\Quendra\Shared\" (PEQ for the search list, ucPelvin for
// communications); the five connection values are read from that branch.
#include <QString>

#include "platform/ado/Connection.h"

namespace suite {

// The settings key of the branch named under Shared\<sub>; empty when none is named.
QString ProgramKey(const QString& sharedSubKey);
// The program's connection values through the branch named under Shared\<sub>; false
// when the branch or a value is missing. The stored password is unscrambled here and
// travels no further. `programKey`, when given, receives the branch's settings key.
bool ProgramConnectionValues(const QString& sharedSubKey, ado::ConnectionValues& into,
                             QString* programKey = nullptr);

}  // namespace suite
