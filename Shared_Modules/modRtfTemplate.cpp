#include "Shared_Modules/modRtfTemplate.h"

#include <QDir>
#include <cerrno>
#include <QFile>
#include <QFileInfo>

#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modSession.h"
#include "platform/error/Error.h"
#include "platform/files/AnsiText.h"
#include "platform/files/SafeWrite.h"
#include "platform/paths/Paths.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Boxes.h"

namespace sm {

QString StringReplace(const QVariant& source, const QString& find, const QString& replacement) {
    if (!source.isValid() || source.isNull())
        throw err::invalidUseOfNull();
    QString text = util::ValueText(source);
    if (find.isEmpty()) return text;
    if (text.isEmpty()) return QString();
    return text.replace(find, replacement.isEmpty() ? BlankText() : replacement, Qt::CaseInsensitive);
}

QString StringRTF(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 4);
    const auto hex = [&out](int code) {
        out += QStringLiteral("\\'") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\r') {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            out += QStringLiteral("\\par ");
        } else if (u == '\n') {
            out += QStringLiteral("\\par ");
        } else if (u == '\t') {
            out += QStringLiteral("\\tab ");
        } else if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '<' || u < 0x20) {
            hex(u);
        } else if (u < 0x80) {
            out += c;
        } else if (const int code = files::ansiCode(c); code >= 0x80) {
            hex(code);
        } else {
            // RTF's \u takes a signed 16-bit number; characters beyond the basic plane
            // go as their two halves, as rich-text editors write them.
            out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
        }
    }
    return out;
}

// ---------------------------------------------------------------- the document

QString TemplatesFolder(bool missingAsEmpty) {
    ModuleSession& m = Module();
    if (m.RegistryServer.isEmpty()) m.RegistryServer = QStringLiteral("Contabilidade");
    const QVariant folder = ObterValorString(SettingsKey(m.RegistryServer), QStringLiteral("Templates"));
    if (!folder.isValid() && !missingAsEmpty)
        throw err::invalidUseOfNull(QStringLiteral(": não está definida a string de Templates"));
    if (folder.toString().isEmpty())
        ui::MessageBox(QStringLiteral("Erro nas definições do Registry, não está definida a string de Templates."),
                       ui::OKOnly | ui::Information);
    return folder.toString();
}

RtfTemplate::RtfTemplate() = default;
RtfTemplate::~RtfTemplate() = default;

bool RtfTemplate::ReadTemplate(const QString& fileName, bool missingAsEmpty) {
    const QString folder = TemplatesFolder(missingAsEmpty);
    if (folder.isEmpty()) return false;
    path_ = folder + QLatin1Char('/') + fileName;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) throw err::fileNotFound();
    SetText(files::fromAnsi(f.readAll()));
    return true;
}

QString RtfTemplate::DefaultOutFile(const QString& fileName) {
    return paths::programFolder() + QLatin1Char('/') + fileName;
}

void RtfTemplate::SetText(const QString& text) {
    text_ = text;
    insertAt_ = -1;
    toReplace_ = 0;
    pending_.clear();
}

const QString& RtfTemplate::Text() {
    splice();
    return text_;
}

void RtfTemplate::splice() {
    if (pending_.isEmpty() || insertAt_ < 0) return;
    text_ = text_.left(insertAt_) + pending_ + text_.mid(insertAt_ + toReplace_);
    insertAt_ += pending_.size();
    toReplace_ = 0;
    pending_.clear();
    pendingMarked_ = false;
}

void RtfTemplate::Replace(const QString& placeholder, const QString& value) {
    if (placeholder.isEmpty()) return;
    const QString with = value.isEmpty() ? BlankText() : value;
    // Rows put in and not yet spliced are replaced where they wait (a row never holds
    // part of a placeholder of the text around it), and a text is copied only where the
    // placeholder occurs: a document of many rows is not copied for every placeholder.
    auto replaceIn = [&](QString& text) {
        if (text.contains(placeholder, Qt::CaseInsensitive)) text.replace(placeholder, with, Qt::CaseInsensitive);
    };
    if (pendingMarked_) replaceIn(pending_);
    if (!text_.contains(placeholder, Qt::CaseInsensitive)) return;
    if (insertAt_ < 0) {
        replaceIn(text_);
        return;
    }
    // The parts before, inside and after the template's row are replaced apart, so that
    // the place where rows go moves with the text around it.
    QString head = text_.left(insertAt_);
    QString row = text_.mid(insertAt_, toReplace_);
    QString tail = text_.mid(insertAt_ + toReplace_);
    replaceIn(head);
    replaceIn(row);
    replaceIn(tail);
    text_ = head + row + tail;
    insertAt_ = head.size();
    toReplace_ = row.size();
}

void RtfTemplate::Blank(const QStringList& placeholders) {
    for (const QString& p : placeholders) Replace(p, BlankText());
}

RowBlock RtfTemplate::CutRowBlock(const QStringList& locators) {
    splice();
    static const QString marker = QStringLiteral("\\row");
    RowBlock block;
    qsizetype at = -1;
    for (const QString& locator : locators) {
        at = text_.indexOf(locator, 0, Qt::CaseInsensitive);
        if (at >= 0) break;
    }
    if (at < 0) return block;
    const qsizetype start = at > 0 ? text_.lastIndexOf(marker, at - 1, Qt::CaseSensitive) : -1;
    if (start < 0) return block;
    const qsizetype end = text_.indexOf(marker, start + marker.size(), Qt::CaseSensitive);
    if (end < 0) return block;
    block.start = start;
    block.text = text_.mid(start, end - start);
    InsertRowsAt(block);
    return block;
}

void RtfTemplate::InsertRowsAt(const RowBlock& block) {
    splice();
    insertAt_ = block.start;
    toReplace_ = block.text.size();
}

QString RtfTemplate::FillRow(const RowBlock& block, const FieldValues& values) {
    QString row = block.text;
    for (const auto& v : values) row = StringReplace(row, v.first, v.second);
    return row;
}

QString RtfTemplate::BlankRow(const RowBlock& block, const QStringList& placeholders) {
    QString row = block.text;
    for (const QString& p : placeholders) row = StringReplace(row, p, BlankText());
    return row;
}

void RtfTemplate::PutRow(const QString& row) {
    if (insertAt_ < 0) return;
    if (out_) {
        // The first row takes the place of the template's row, which is then no more.
        text_.remove(0, toReplace_);
        toReplace_ = 0;
        out_->write(files::toAnsi(finished(row)));
        return;
    }
    pending_ += row;
    // Values are rich text, where "<" is never written as such: only a placeholder that a
    // row left unfilled can bring "<<" into it.
    if (!pendingMarked_ && row.contains(QLatin1String("<<"))) pendingMarked_ = true;
}

namespace {

// A document open in the word processor (its lock file beside it) or a read-only one.
void refuseFileInUse(const QString& outFile) {
    const QFileInfo target(outFile);
    const QString lock = target.dir().filePath(QStringLiteral(".~lock.") + target.fileName() + QLatin1Char('#'));
    if (QFileInfo::exists(lock) || (target.exists() && !target.isWritable()))
        throw err::permissionDenied();
}

[[noreturn]] void throwWriteFailure(const QString& outFile, const files::WriteError& error) {
    if (error.code == EACCES || error.code == EPERM || error.code == EROFS)
        throw err::permissionDenied();
    throw files::writeError(outFile, error);
}

}  // namespace

QString RtfTemplate::finished(QString part) const {
    // Only a placeholder left in the text brings "<<" into it: values are rich text, where
    // "<" is never written as such.
    if (!part.contains(QLatin1String("<<"))) return part;
    for (const auto& f : finishing_) {
        if (f.first.isEmpty() || !part.contains(f.first, Qt::CaseInsensitive)) continue;
        part.replace(f.first, f.second.isEmpty() ? BlankText() : f.second, Qt::CaseInsensitive);
    }
    return part;
}

void RtfTemplate::WriteAsRowsCome(const QString& outFile, const FieldValues& finishing) {
    splice();
    refuseFileInUse(outFile);
    finishing_ = finishing;
    auto out = std::make_unique<files::ReplacingFile>(outFile);
    files::WriteError error;
    if (!out->open(&error)) throwWriteFailure(outFile, error);
    // The text before the rows is written now, and with no place for rows (no row block)
    // the whole of it.
    const qsizetype head = insertAt_ < 0 ? text_.size() : insertAt_;
    out->write(files::toAnsi(finished(text_.left(head))));
    text_.remove(0, head);
    if (insertAt_ >= 0) insertAt_ = 0;
    out_ = std::move(out);
    outPath_ = outFile;
}

QString RtfTemplate::Save(const QString& outFile) {
    files::WriteError error;
    if (out_) {
        // The template's row (when no row took its place) and the rest, each finished.
        refuseFileInUse(outPath_);
        out_->write(files::toAnsi(finished(text_.left(toReplace_))));
        out_->write(files::toAnsi(finished(text_.mid(toReplace_))));
        out_->write(QByteArrayLiteral("\r\n"));
        const bool saved = out_->commit(&error);
        out_.reset();
        text_.clear();
        if (!saved) throwWriteFailure(outPath_, error);
        return outPath_;
    }
    refuseFileInUse(outFile);
    // The document as it stands with its rows, converted part by part: a document of
    // many rows is not copied whole before it is written.
    QByteArray bytes;
    if (insertAt_ < 0 || pending_.isEmpty()) {
        bytes = files::toAnsi(text_);
    } else {
        const QByteArray head = files::toAnsi(text_.left(insertAt_));
        const QByteArray rows = files::toAnsi(pending_);
        const QByteArray tail = files::toAnsi(text_.mid(insertAt_ + toReplace_));
        bytes.reserve(head.size() + rows.size() + tail.size() + 2);
        bytes.append(head).append(rows).append(tail);
    }
    bytes.append("\r\n");
    if (!files::replaceFile(outFile, bytes, &error)) throwWriteFailure(outFile, error);
    return outFile;
}

void TellReportFailure(const ErrorContext& errors, const QString& procedure, const std::exception& e) {
    const auto d = Describe(e);
    if (d.first == PermissionDenied)
        ui::MessageBox(QString::fromUtf8("Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova "
                                         "impressão."),
                       ui::OKOnly | ui::Information | ui::SystemModal, QString::fromUtf8("Impressões"));
    else
        ReportError(errors, procedure, d.first, d.second);
}

void HandToDesktop(const QString& verb, const QString& file, const QString& workingDir) {
    const bool print = verb == QLatin1String("print");
    const QFileInfo written(file);
    const QString name = written.fileName();
    const QString folder = QDir::toNativeSeparators(written.absolutePath());
    const shell::Answer answer = [print, name, folder](shell::Outcome outcome) {
        if (outcome == shell::Outcome::Opened) return;
        ui::MessageBox(QString::fromUtf8("O ficheiro %1 foi gravado na pasta %2, mas nenhum programa o %3.")
                           .arg(name, folder, print ? QStringLiteral("imprimiu") : QStringLiteral("abriu")),
                       ui::OKOnly | ui::Information, QString::fromUtf8("Impressões"));
    };
    if (print) shell::Print(file, workingDir, answer);
    else shell::Open(file, workingDir, answer);
}

}  // namespace sm
