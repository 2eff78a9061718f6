#pragma once
// A trace for tests and trials that drive the programs from outside: with CONTAB_UI_TRACE
// naming a file, the program appends one line per event, fields separated by tabs, line
// breaks in texts written "\n", so that what another process showed, and how each box
// was answered, can be told afterwards:
//   start        process id (first, when `announce`)
//   window       name, caption: a top-level window shown
//   box shown    title, text: a box painted on the screen
//   key dropped  title, key, "<n> ms" after the box showed (or "before it showed"): a key
//                that reached the box and that it did not take: one that reached its
//                window before the box was on the screen, or one that would have
//                answered it before it had been there ui::kSettleMs. Only keys that reach
//                a box are written, judged by when they reach it, not when they were
//                pressed: a key handled before the box's window was mapped went to
//                another window and is not written here; a key pressed while the program
//                was busy that reaches the box after its first paint is taken as typed
//                then (a letter lands in its field) and is not written either. A key that
//                types a character is written "*" (it may be a letter of an access code
//                typed ahead). A masked input box (an access code) writes no key at all,
//                dropped or taken: their number and times would tell the code's length
//                and its corrections
//   box          title, text, answer (the button's caption), how ("key Return", "click",
//                "closed", "scripted", "unattended": no one to answer, its default
//                button), and for a box that was on the screen "<n> ms" it stood there;
//                a masked input box's how names no key but one that answers it (Return,
//                Enter, Escape, Space on a button)
// Nothing happens without the setting. Returns the tracer (owned by the application), or
// null.
class QObject;

namespace ui {
QObject* InstallTrace(bool announce = true);
}
