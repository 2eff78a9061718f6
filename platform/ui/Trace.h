#pragma once
// A trace for tests that drive the programs from outside: with CONTAB_UI_TRACE naming a
// file, every top-level window shown and every message box answered appends one line
// ("window<TAB>name<TAB>caption", "box<TAB>title<TAB>text", line breaks as "\n"), so
// a test can see what another process showed. Nothing happens without the setting.
// `announce` first writes "start<TAB>process id".
namespace ui {
void InstallTrace(bool announce = true);
}
