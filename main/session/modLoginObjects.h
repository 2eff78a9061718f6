#pragma once
// The objects the login keeps for the session: one General object of each of the five
// module libraries and four objects of the outside search component, created, pointed
// at the program's settings branch and logged in, in one fixed order; and the settings
// left under the Shared key for the suite's other components.
//
// With `reporting` a failing step throws (the login ends there); without, it is left
// out and the next step runs.
#include <QString>
#include <functional>

namespace session {

// The search component's class.
QString SearchClassId();

// Creates the nine objects in their order into the session values.
void CreateLoginObjects(bool reporting);
// The values under "HKEY_LOCAL_MACHINE\SOFTWARE\Quendra\Shared".
void WriteSharedValues(bool reporting);
// Logs the nine objects in with the user name and the scrambled password; the message
// loop runs once before each step and `advance` moves the progress bar.
void LoginObjects(const QString& user, const QString& scrambledPassword, bool reporting,
                  const std::function<void()>& advance);

}  // namespace session
