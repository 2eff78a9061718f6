#include "platform/ui/RtfText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVector>

namespace ui {
namespace {

// One stretch of visible text with a single formatting; parse starts a new run whenever the
// formatting changes.
struct Run {
    QString text;
    bool bold = false, italic = false, underline = false;
};

// A group inherits its parent's state on '{' and drops it on '}', so in "{\b x}y" the y is not
// bold.
struct GroupState {
    bool bold = false, italic = false, underline = false;
    bool skip = false;  // inside a destination whose content is not text
    int unicodeSkip = 1;
};

// Destinations whose content is never shown: tables, metadata, pictures, embedded
// objects, field instructions.
bool skippedDestination(const QString& word) {
    // Checked only against the first control word of a group, so \info hides text only when it
    // opens the group, as in {\info ...}.
    static const QStringList words{
        QStringLiteral("fonttbl"), QStringLiteral("colortbl"), QStringLiteral("stylesheet"),
        QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("object"),
        QStringLiteral("objdata"), QStringLiteral("objclass"), QStringLiteral("fldinst"),
        QStringLiteral("themedata"), QStringLiteral("colorschememapping"), QStringLiteral("datastore"),
        QStringLiteral("latentstyles"), QStringLiteral("listtable"), QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"), QStringLiteral("generator"), QStringLiteral("xmlnstbl"),
        QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"), QStringLiteral("result") /* an object's picture */,
        QStringLiteral("nonshppict"), QStringLiteral("shp"), QStringLiteral("filetbl"),
        QStringLiteral("revtbl"), QStringLiteral("pgdsctbl"), QStringLiteral("mmathPr")};
    return words.contains(word);
}

QVector<Run> parse(const QString& rtf) {
    QVector<Run> runs;
    // The bottom state is never popped, so a stray '}' cannot empty the stack.
    QVector<GroupState> stack{GroupState{}};
    int pendingSkip = 0;  // characters after \uN that stand in for it
    // Consecutive \'hh escapes gather here and decode together before any other text, control word
    // or brace is handled.
    QByteArray bytes;     // \'hh bytes waiting to be decoded as windows-1252
    auto state = [&]() -> GroupState& { return stack.last(); };
    auto flushBytes = [&](QString& into) {
        if (bytes.isEmpty()) return;
        QStringDecoder dec("windows-1252");
        into += dec.decode(bytes);
        bytes.clear();
    };
    auto put = [&](const QString& text) {
        if (text.isEmpty() || state().skip) return;
        const GroupState& s = state();
        // Appends to the last run when the formatting matches: "{\b a}{\b b}" gives one bold run
        // "ab".
        if (runs.isEmpty() || runs.last().bold != s.bold || runs.last().italic != s.italic ||
            runs.last().underline != s.underline)
            runs.append(Run{QString(), s.bold, s.italic, s.underline});
        runs.last().text += text;
    };
    auto putBytes = [&] {
        QString t;
        flushBytes(t);
        put(t);
    };

    const int n = rtf.size();
    // True right after '{' until anything else is read; only then can a control word or \* hide
    // the group.
    bool firstInGroup = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = rtf.at(i);
        if (c == QLatin1Char('{')) {
            putBytes();
            stack.append(state());
            firstInGroup = true;
            continue;
        }
        if (c == QLatin1Char('}')) {
            putBytes();
            if (stack.size() > 1) stack.removeLast();
            firstInGroup = false;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            // A backslash as the last character ends the parse.
            if (i + 1 >= n) break;
            const QChar next = rtf.at(i + 1);
            // The two hex digits are consumed even when they do not parse as hex, and the byte is
            // then dropped.
            if (next == QLatin1Char('\'') && i + 3 < n) {
                bool ok = false;
                const int v = rtf.mid(i + 2, 2).toInt(&ok, 16);
                i += 3;
                if (pendingSkip > 0) {
                    --pendingSkip;
                } else if (ok && !state().skip) {
                    bytes.append(char(v));
                }
                firstInGroup = false;
                continue;
            }
            putBytes();
            if (!next.isLetter()) {
                ++i;
                if (next == QLatin1Char('*')) {
                    // A group that opens with \* is hidden whole.
                    if (firstInGroup) state().skip = true;  // unknown optional destination
                } else if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
                    put(QString(next));
                } else if (next == QLatin1Char('~')) {
                    put(QStringLiteral("\u00a0"));
                } else if (next == QLatin1Char('\n') || next == QLatin1Char('\r')) {
                    put(QStringLiteral("\n"));
                }
                firstInGroup = false;
                continue;
            }
            int j = i + 1;
            while (j < n && rtf.at(j).isLetter()) ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            int k = j;
            if (k < n && (rtf.at(k) == QLatin1Char('-') || rtf.at(k).isDigit())) {
                ++k;
                while (k < n && rtf.at(k).isDigit()) ++k;
            }
            const QString paramText = rtf.mid(j, k - j);
            const bool hasParam = !paramText.isEmpty();
            const int param = paramText.toInt();
            if (k < n && rtf.at(k) == QLatin1Char(' ')) ++k;  // the delimiter belongs to the word
            // The loop's ++i lands on the first character after the word.
            i = k - 1;

            // Checked before firstInGroup clears, so only a destination word that opens its group
            // hides it.
            if (firstInGroup && skippedDestination(word)) state().skip = true;
            firstInGroup = false;
            // A bare \b, or any non-zero parameter, turns bold on; \b0 turns it off.
            if (word == QLatin1String("b")) state().bold = !hasParam || param != 0;
            else if (word == QLatin1String("i")) state().italic = !hasParam || param != 0;
            else if (word == QLatin1String("ul")) state().underline = !hasParam || param != 0;
            else if (word == QLatin1String("ulnone")) state().underline = false;
            else if (word == QLatin1String("plain")) {
                state().bold = state().italic = state().underline = false;
            } else if (word == QLatin1String("par") || word == QLatin1String("line")) put(QStringLiteral("\n"));
            else if (word == QLatin1String("tab")) put(QStringLiteral("\t"));
            else if (word == QLatin1String("uc")) state().unicodeSkip = param;
            else if (word == QLatin1String("u") && hasParam) {
                put(QString(QChar(ushort(param < 0 ? param + 65536 : param))));
                pendingSkip = state().unicodeSkip;
            }
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) continue;  // line breaks of the file
        firstInGroup = false;
        if (pendingSkip > 0) {
            --pendingSkip;
            continue;
        }
        putBytes();
        put(QString(c));
    }
    // Bytes still waiting at the end are written out.
    putBytes();
    return runs;
}

// Leading whitespace is ignored when deciding.
bool isRtf(const QString& text) { return text.trimmed().startsWith(QLatin1String("{\\rtf")); }

}  // namespace

QString RtfToPlainText(const QString& rtf) {
    if (!isRtf(rtf)) return rtf;
    QString out;
    for (const Run& r : parse(rtf)) out += r.text;
    while (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return out;
}

QString RtfToHtml(const QString& rtf) {
    QVector<Run> runs;
    if (isRtf(rtf)) {
        runs = parse(rtf);
    } else {
        // Non-RTF text becomes one unformatted run, escaped like parsed text.
        runs.append(Run{rtf});
    }
    QString html = QStringLiteral("<html><body>");
    for (const Run& r : runs) {
        QString text = r.text.toHtmlEscaped();
        // Escaped before <br> goes in, so only line breaks become tags.
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (r.bold) text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
        if (r.italic) text = QStringLiteral("<i>") + text + QStringLiteral("</i>");
        if (r.underline) text = QStringLiteral("<u>") + text + QStringLiteral("</u>");
        html += text;
    }
    return html + QStringLiteral("</body></html>");
}

QString PlainTextToRtf(const QString& text) {
    QString out = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    QStringEncoder enc("windows-1252");
    // A CRLF becomes one break. A lone \r, like a tab, falls to the control-character case and is
    // dropped.
    const QString lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : lines) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\par\n");
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\') + c;
        } else if (u >= 0x20 && u < 0x80) {
            out += c;
        } else if (u < 0x20) {
            continue;  // other control characters have no place in a message
        } else {
            const QByteArray b = enc.encode(QString(c));
            // A character counts as windows-1252 only if it encodes to one byte other than '?', so
            // a substituted '?' is not taken for the character: é becomes \'e9.
            if (!enc.hasError() && b.size() == 1 && b != "?") {
                out += QStringLiteral("\\'%1").arg(uchar(b.at(0)), 2, 16, QLatin1Char('0'));
            } else {
                // The error is cleared, so later characters are judged on their own.
                enc.resetState();
                out += QStringLiteral("\\u%1?").arg(qint16(u));
            }
        }
    }
    // The closing \par ends the last paragraph.
    return out + QStringLiteral("\\par}");
}

}  // namespace ui
