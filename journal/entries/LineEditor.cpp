/*
 * Keeps one factory of line editors for the whole process, in a function-local static, and makes
 * editors from it. Each editor is a top-level window that deletes itself when it closes.
 */
#include "journal/entries/LineEditor.h"

#include "platform/error/Error.h"

namespace journal {
namespace {

LineEditorFactory& installed() {
    static LineEditorFactory factory;
    return factory;
}

}  // namespace

LineEditor::LineEditor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
}

LineEditor::~LineEditor() = default;

LineEditorFactory InstallLineEditorFactory(LineEditorFactory factory) {
    LineEditorFactory previous = std::move(installed());
    installed() = std::move(factory);
    return previous;
}

LineEditor* NewLineEditor() {
    // An empty factory is tested before it is called, and a factory that returns null is treated
    // like none, so a caller never gets a null editor.
    LineEditor* editor = installed() ? installed()() : nullptr;
    if (!editor)
        throw err::cannotCreateObject();
    return editor;
}

}  // namespace journal
