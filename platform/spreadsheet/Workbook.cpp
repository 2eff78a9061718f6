/*
 * Fills in a spreadsheet template held wholly in memory. open reads the .xlsx archive, follows its
 * relationship parts to the workbook part and its first worksheet, and records each cell of
 * A1:K200 with its span in the worksheet's XML text and its text when it holds a shared or inline
 * string. Each write overload replaces the first recorded cell whose text contains a placeholder
 * with a new cell element, kept beside the cell until archive splices every replacement into the
 * original worksheet text by offset and asks for a full recalculation in the workbook part.
 * archive and save rebuild from the bytes stored by open, so open must come first and edits gather
 * only in the recorded cells. Input that cannot be read as a workbook is reported by throwing
 * NotAWorkbook with the file's name and a reason.
 */
#include "platform/spreadsheet/Workbook.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <zip.h>

#include "platform/error/Error.h"
#include "platform/files/SafeWrite.h"

namespace spreadsheet {
namespace {

// Columns count from 1 (A = 1), so K is the 11th. Only cells within A1:K200 are recorded, and the
// worksheet scan stops at the first row past 200.
constexpr int LastColumn = 11;  // K
constexpr int LastRow = 200;

// The first is the namespace of the elements of relationships parts; the second is the namespace
// of the r:id attribute through which a <sheet> element names its relationship.
const QString RelationshipsNs =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString OfficeRelationshipsNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Never returns: every refusal of the input goes through this throw, which is why
// withFullCalculation can end without a return value. The message, in Portuguese for the user,
// names only the file's name, not its folder.
[[noreturn]] void notAWorkbook(const QString& path, const QString& why) {
    throw err::Error(NotAWorkbook, QString::fromUtf8("'%1' não é um livro que se possa preencher: %2")
                                       .arg(QFileInfo(path).fileName(), why));
}

// --- the archive, always in memory --------------------------------------------------

// The archive library's reason is its own, in English: the user is told what it means.
QString zipErrorText(zip_error_t*) { return QString::fromUtf8("não é um arquivo ZIP válido ou está danificado"); }

// An archive opened over bytes that the caller keeps alive; closed (unchanged) when it
// goes out of scope.
class Archive {
public:
    // The buffer source is made over the caller's bytes without a copy and without taking
    // ownership (last argument 0), so the QByteArray must outlive this object. ZIP_CHECKCONS asks
    // libzip to check the archive's consistency on opening.
    Archive(const QByteArray& bytes, const QString& path) : path_(path) {
        zip_error_t error;
        zip_error_init(&error);
        source_ = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source_) notAWorkbook(path, zipErrorText(&error));
        zip_ = zip_open_from_source(source_, ZIP_CHECKCONS, &error);
        if (!zip_) {
            const QString why = zipErrorText(&error);
            // When opening fails the archive has not taken the source, so it is freed here before
            // throwing.
            zip_source_free(source_);
            zip_error_fini(&error);
            notAWorkbook(path, why);
        }
        zip_error_fini(&error);
    }
    // zip_discard closes without writing any change; zip_ is null after rewrite, which has already
    // closed the archive itself.
    ~Archive() {
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool has(const QString& name) const {
        return zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
    }

    // The member's bytes; a missing member is no workbook, and neither is one past the bound.
    QByteArray read(const QString& name) const {
        // Member names are looked up as UTF-8 bytes, with flags 0, that is case-sensitively.
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_name_locate(zip_, utf8.constData(), 0);
        if (index < 0) notAWorkbook(path_, QStringLiteral("falta a parte %1").arg(name));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            notAWorkbook(path_, QString::fromUtf8("não é possível ler a parte %1").arg(name));
        // The bound is checked against the size the directory announces, before any buffer is
        // allocated or any byte read.
        if (st.size > zip_uint64_t(Workbook::MaxMemberSize))
            notAWorkbook(path_, QString::fromUtf8("a parte %1 é demasiado grande").arg(name));
        zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!file) notAWorkbook(path_, QString::fromUtf8("não é possível ler a parte %1").arg(name));
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(file, bytes.data(), st.size);
        // One byte more than announced would mean the header lied about the size.
        char extra;
        // Example: a header announcing 1000 bytes: 1000 are read, then a 1-byte read must return
        // 0. If it returns 1 the member is longer than announced; if fewer than 1000 came, it is
        // short or the read failed. Both are refused as damaged.
        const zip_int64_t more = got == zip_int64_t(st.size) ? zip_fread(file, &extra, 1) : 0;
        const bool failed = got != zip_int64_t(st.size) || more != 0;
        zip_fclose(file);
        if (failed) notAWorkbook(path_, QString::fromUtf8("a parte %1 está danificada").arg(name));
        return bytes;
    }

    // Replaces members by new contents and answers the whole archive; the archive is
    // spent afterwards. Untouched members are copied as they are, not recompressed.
    QByteArray rewrite(const QVector<QPair<QString, QByteArray>>& members) {
        // Each member must already exist: a name that is not found fails the whole rewrite,
        // because zip_file_replace replaces by index.
        for (const auto& m : members) {
            const zip_int64_t index = zip_name_locate(zip_, m.first.toUtf8().constData(), 0);
            // The new data is passed without a copy (last argument 0), so the members' byte arrays
            // must stay alive until zip_close below writes them.
            zip_source_t* data =
                zip_source_buffer(zip_, m.second.constData(), zip_uint64_t(m.second.size()), 0);
            if (index < 0 || !data || zip_file_replace(zip_, zip_uint64_t(index), data, 0) != 0) {
                // On failure the archive has not taken the new source, so it is freed here.
                if (data) zip_source_free(data);
                notAWorkbook(path_, QString::fromUtf8("não foi possível substituir a parte %1").arg(m.first));
            }
        }
        // zip_close writes the new archive into the buffer source and then lets go of the source;
        // this extra reference keeps it alive so its new contents can be read back below.
        zip_source_keep(source_);
        if (zip_close(zip_) != 0) {
            zip_source_free(source_);
            notAWorkbook(path_, QString::fromUtf8("não foi possível escrever o arquivo"));
        }
        // Already closed: the destructor must not discard it again.
        zip_ = nullptr;
        QByteArray out;
        // The source now holds the rewritten archive, read from its start in 64 KiB chunks. A read
        // of 0 marks the end and a negative one a failure, hence ok is n == 0 after the loop.
        bool ok = zip_source_open(source_) == 0;
        if (ok) {
            char buffer[65536];
            zip_int64_t n;
            while ((n = zip_source_read(source_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
            ok = n == 0;
            zip_source_close(source_);
        }
        zip_source_free(source_);
        if (!ok) notAWorkbook(path_, QString::fromUtf8("não foi possível escrever o arquivo"));
        return out;
    }

private:
    QString path_;
    zip_source_t* source_ = nullptr;
    zip_t* zip_ = nullptr;
};

// --- parts ---------------------------------------------------------------------------

// A part's text: UTF-8, with or without its byte-order mark.
QString partText(const QByteArray& bytes, const QString& path, const QString& name) {
    // A UTF-8 byte-order mark is dropped; a UTF-16 mark in either byte order is refused rather
    // than decoded as UTF-8.
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF"))
        notAWorkbook(path, QString::fromUtf8("a parte %1 não está em UTF-8").arg(name));
    return QString::fromUtf8(b);
}

// A document type could declare entities; a workbook's parts never carry one.
void refuseDocumentType(QXmlStreamReader& x, const QString& path, const QString& name) {
    // A DTD token means the part declares a document type.
    if (x.tokenType() == QXmlStreamReader::DTD)
        notAWorkbook(path, QString::fromUtf8("a parte %1 declara um tipo de documento").arg(name));
}

void checkXml(QXmlStreamReader& x, const QString& path, const QString& name) {
    if (x.hasError())
        notAWorkbook(path, QString::fromUtf8("a parte %1 não é XML válido (linha %2)").arg(name).arg(x.lineNumber()));
}

QDomDocument readDom(const QString& text, const QString& path, const QString& name) {
    // Let the stream reader refuse a document type before the document is built.
    QXmlStreamReader probe(text);
    // A document type can only stand before the root element, so the probe stops at the first
    // start element after checking every token before it; checkXml then reports any parse error
    // met on the way. Only then is the whole part parsed into a DOM.
    while (!probe.atEnd() && probe.readNext() != QXmlStreamReader::StartElement)
        refuseDocumentType(probe, path, name);
    checkXml(probe, path, name);
    QDomDocument dom;
    int line = 0;
    // true turns on namespace processing, on which elementsByTagNameNS, localName and attributeNS
    // in this file depend.
    if (!dom.setContent(text, true, nullptr, &line))
        notAWorkbook(path, QString::fromUtf8("a parte %1 não é XML válido (linha %2)").arg(name).arg(line));
    return dom;
}

// The folder with its trailing slash: "xl/workbook.xml" gives "xl/"; a name without a slash gives
// an empty string.
QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name gives "_rels/.rels", the
// package's own relationships, through which open finds the workbook part.
QString relationshipsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship's target as a member name: absolute targets from the archive's root,
// others from the source part's folder, "." and ".." resolved.
QString resolveTarget(const QString& sourcePart, const QString& target) {
    QStringList parts;
    // Example: from "xl/workbook.xml", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // "/xl/styles.xml" gives "xl/styles.xml" and "../docProps/app.xml" gives "docProps/app.xml".
    // Empty segments from doubled slashes are skipped.
    const QString joined =
        target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(sourcePart) + target;
    for (const QString& p : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            // A ".." above the root is dropped rather than refused, so the result never holds a
            // ".." segment.
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

struct Relationship {
    QString type;    // the last segment of the type ("worksheet", "sharedStrings", ...)
    QString target;  // member name
};

// The relationships of sourcePart keyed by Id; a part without a relationships member simply has
// none, which is not an error.
QHash<QString, Relationship> readRelationships(const Archive& zip, const QString& sourcePart,
                                               const QString& path) {
    QHash<QString, Relationship> rels;
    const QString name = relationshipsOf(sourcePart);
    if (!zip.has(name)) return rels;
    QDomDocument dom = readDom(partText(zip.read(name), path, name), path, name);
    const QDomNodeList list = dom.elementsByTagNameNS(RelationshipsNs, QStringLiteral("Relationship"));
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement e = list.at(i).toElement();
        // External targets name no member of the archive, so they are left out.
        if (e.attribute(QStringLiteral("TargetMode")).compare(QLatin1String("External"),
                                                             Qt::CaseInsensitive) == 0)
            continue;
        const QString type = e.attribute(QStringLiteral("Type"));
        // The type keeps only what follows its last slash, so ".../relationships/worksheet"
        // becomes "worksheet"; a type without a slash stays whole. An Id given twice keeps the
        // later entry, since QHash::insert replaces.
        rels.insert(e.attribute(QStringLiteral("Id")),
                    {type.mid(type.lastIndexOf(QLatin1Char('/')) + 1),
                     resolveTarget(sourcePart, e.attribute(QStringLiteral("Target")))});
    }
    return rels;
}

// The text of a string item (<si> or <is>): its <t> texts, phonetic runs left out. The
// reader stands on the item's start and ends on its end.
QString itemText(QXmlStreamReader& x) {
    QString text;
    int phonetic = 0;
    const QStringView item = x.name();
    // x.name() views the reader's current token, which readNext replaces, so the item's name is
    // copied before the loop.
    const QString itemName = item.toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            // The counter keeps <t> elements inside phonetic runs, nested or not, out of the text,
            // while the <t> of each rich-text run is appended in order:
            // <si><r><t>Da</t></r><r><t>ta</t></r></si> gives "Data".
            if (x.name() == QLatin1String("rPh")) ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh")) --phonetic;
            else if (x.name() == itemName) break;
        }
    }
    return text;
}

QStringList readSharedStrings(const QString& text, const QString& path, const QString& name) {
    QStringList strings;
    QXmlStreamReader x(text);
    while (!x.atEnd()) {
        x.readNext();
        refuseDocumentType(x, path, name);
        // The strings stay in document order, so a cell's shared-string index is a position in
        // this list.
        if (x.isStartElement() && x.name() == QLatin1String("si")) strings << itemText(x);
    }
    checkXml(x, path, name);
    return strings;
}

// "B12" -> column 2, row 12; false for anything else.
bool parseReference(QStringView ref, int& column, int& row) {
    // Letters are read as a base-26 number with A = 1: "AA3" gives 26 + 1 = 27, row 3. A non-ASCII
    // letter makes it false, and the bound on column keeps a long run of letters from overflowing
    // the int.
    int i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z' || column > 100000) return false;
        column = column * 26 + (c - u'A' + 1);
        ++i;
    }
    // Both letters and digits are needed: "12", "B" and "$B$2" are refused.
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    // The rest must be a whole positive number: "B0" and "B12x" are refused.
    row = ref.mid(i).toInt(&ok);
    return ok && row > 0;
}

// Escapes text for element content or, with attribute true, for a double-quoted attribute value.
// Characters XML 1.0 does not allow (control characters other than tab, line feed and carriage
// return, and U+FFFE and U+FFFF) are dropped without notice.
QString escapeXml(const QString& text, bool attribute) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&') out += QLatin1String("&amp;");
        else if (u == u'<') out += QLatin1String("&lt;");
        else if (u == u'>') out += QLatin1String("&gt;");
        else if (attribute && u == u'"') out += QLatin1String("&quot;");
        else if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') continue;  // not allowed in XML
        else if (u == 0xFFFE || u == 0xFFFF) continue;
        else out += c;
    }
    return out;
}

}  // namespace

// --- the workbook --------------------------------------------------------------------

struct Workbook::Data {
    // One cell of A1:K200 as found in the worksheet's text.
    struct Cell {
        int row = 0;
        int column = 0;
        // begin is the index of the "<" of the cell's start tag; end is the index just past its
        // end tag, or past "/>" for an empty cell, so archive can replace [begin, end) of
        // sheetText.
        qsizetype begin = 0;  // the element in the sheet's text
        qsizetype end = 0;
        QString prefix;       // the element's namespace prefix, with its ":"
        // "t" is left out because write sets its own type; the others, such as r and s, are
        // written back unchanged under their qualified names.
        QVector<QPair<QString, QString>> attributes;  // as written, "t" left out
        // True only for a cell holding a shared or inline string; only such cells are matched by
        // write.
        bool hasText = false;
        QString text;
        // Set by write and put by archive in place of [begin, end); a later write to the same cell
        // overwrites it.
        QString replacement;  // new element, empty while unchanged
    };

    QString path;
    QByteArray bytes;
    QString workbookPart;
    QString workbookText;
    QString sheetPart;
    QString sheetText;
    // Sorted by row then column after the scan, so write meets cells in reading order: A1, B1 ...
    // K1, A2.
    QVector<Cell> cells;  // A1:K200 in row order
    bool open = false;
};

Workbook::Workbook() : d(new Data) {}
Workbook::~Workbook() = default;

bool Workbook::isOpen() const { return d->open; }
const QString& Workbook::path() const { return d->path; }

void Workbook::open(const QString& path) {
    // Closing first means a failed open leaves nothing open; the new state is built in a local
    // Data and moved in only at the end.
    close();
    QFile file(path);
    if (!file.exists()) throw err::fileNotFound(QStringLiteral(": ") + path);
    if (!file.open(QIODevice::ReadOnly))
        throw err::accessError(QStringLiteral(": ") + path + QString::fromUtf8(" (não é possível ler o ficheiro)"));
    if (file.size() > MaxFileSize) notAWorkbook(path, QString::fromUtf8("o ficheiro é demasiado grande"));
    Data data;
    data.path = path;
    // Reading one byte more than the bound catches a file that has grown past it since its size
    // was checked.
    data.bytes = file.read(MaxFileSize + 1);
    if (data.bytes.size() > MaxFileSize) notAWorkbook(path, QString::fromUtf8("o ficheiro é demasiado grande"));

    Archive zip(data.bytes, path);

    // The package's main part, then its first worksheet through the relationships.
    data.workbookPart = QStringLiteral("xl/workbook.xml");
    // Without an officeDocument relationship the usual "xl/workbook.xml" is assumed.
    for (const Relationship& r : readRelationships(zip, QString(), path)) {
        if (r.type == QLatin1String("officeDocument")) data.workbookPart = r.target;
    }
    data.workbookText = partText(zip.read(data.workbookPart), path, data.workbookPart);
    const QDomDocument book = readDom(data.workbookText, path, data.workbookPart);
    const QHash<QString, Relationship> rels = readRelationships(zip, data.workbookPart, path);
    for (QDomElement list = book.documentElement().firstChildElement(); !list.isNull();
         list = list.nextSiblingElement()) {
        if (list.localName() != QLatin1String("sheets")) continue;
        // Only the first <sheet> whose relationship is a worksheet is taken; sheets of other types
        // are skipped, and the inner loop ends once one is found.
        for (QDomElement e = list.firstChildElement(); !e.isNull() && data.sheetPart.isEmpty();
             e = e.nextSiblingElement()) {
            if (e.localName() != QLatin1String("sheet")) continue;
            const auto rel = rels.constFind(e.attributeNS(OfficeRelationshipsNs, QStringLiteral("id")));
            if (rel != rels.constEnd() && rel->type == QLatin1String("worksheet"))
                data.sheetPart = rel->target;
        }
    }
    if (data.sheetPart.isEmpty()) notAWorkbook(path, QString::fromUtf8("não tem nenhuma folha de cálculo"));

    QStringList shared;
    // Without a sharedStrings relationship the list stays empty, and cells of type "s" then carry
    // no text.
    for (const Relationship& r : rels) {
        if (r.type == QLatin1String("sharedStrings"))
            shared = readSharedStrings(partText(zip.read(r.target), path, r.target), path, r.target);
    }

    // The cells of A1:K200 and where each stands in the sheet's text.
    data.sheetText = partText(zip.read(data.sheetPart), path, data.sheetPart);
    // Read token by token rather than as a DOM because each cell's offsets in sheetText are
    // needed. The scan stops at </sheetData> or past row 200, so nothing after that is read or
    // checked.
    QXmlStreamReader x(data.sheetText);
    int row = 0;
    int column = 0;
    bool inSheetData = false;
    while (!x.atEnd()) {
        x.readNext();
        refuseDocumentType(x, path, data.sheetPart);
        if (x.isEndElement() && x.name() == QLatin1String("sheetData")) break;
        if (!x.isStartElement()) continue;
        if (x.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData) continue;
        if (x.name() == QLatin1String("row")) {
            const QStringView r = x.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int n = r.toInt(&ok);
            // A row without r follows the previous one; an r that is not a positive number is
            // refused. Example: rows r="3", then two without r, are rows 3, 4 and 5.
            row = r.isEmpty() ? row + 1 : (ok && n > 0 ? n : -1);
            if (row < 0) notAWorkbook(path, QString::fromUtf8("número de linha inválido: %1").arg(r.toString()));
            if (row > LastRow) break;  // rows stand in order
            // Cells without r count from column 1 again in each row.
            column = 0;
            continue;
        }
        if (x.name() != QLatin1String("c")) continue;
        Data::Cell cell;
        const QXmlStreamAttributes attributes = x.attributes();
        const QStringView ref = attributes.value(QLatin1String("r"));
        // A cell without r is the next in its row; one with r sets both column and row from its
        // reference.
        if (ref.isEmpty()) ++column;
        else if (!parseReference(ref, column, row))
            notAWorkbook(path, QString::fromUtf8("referência de célula inválida: %1").arg(ref.toString()));
        cell.row = row;
        cell.column = column;
        // The reader stands just past the start tag's ">"; as an attribute value cannot hold a raw
        // "<", the last "<" before that point starts this tag.
        const qsizetype tagEnd = x.characterOffset();
        cell.begin = data.sheetText.lastIndexOf(QLatin1Char('<'), tagEnd - 1);
        cell.prefix = x.prefix().isEmpty() ? QString() : x.prefix().toString() + QLatin1Char(':');
        QString type;
        for (const QXmlStreamAttribute& a : attributes) {
            if (a.qualifiedName() == QLatin1String("t")) type = a.value().toString();
            else cell.attributes.append({a.qualifiedName().toString(), a.value().toString()});
        }
        QString value;
        bool haveInline = false;
        QString inlineText;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == QLatin1String("c")) break;
            if (!x.isStartElement()) continue;
            // Only the cached value <v> and an inline string <is> are kept; formulas and other
            // children are ignored.
            if (x.name() == QLatin1String("v")) value = x.readElementText();
            else if (x.name() == QLatin1String("is")) {
                haveInline = true;
                inlineText = itemText(x);
            }
        }
        checkXml(x, path, data.sheetPart);
        cell.end = x.characterOffset();
        // For type "s", <v> is an index into the shared strings; an index outside the list leaves
        // the cell without text. Numbers, booleans and formula strings never get text, so write
        // cannot match them.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (ok && index >= 0 && index < shared.size()) {
                cell.hasText = true;
                cell.text = shared.at(index);
            }
        } else if (type == QLatin1String("inlineStr") && haveInline) {
            cell.hasText = true;
            cell.text = inlineText;
        }
        // Cells outside A1:K200 are not recorded; their text stays untouched in sheetText.
        if (column >= 1 && column <= LastColumn && row <= LastRow && cell.begin >= 0) data.cells.append(cell);
    }
    checkXml(x, path, data.sheetPart);
    // stable_sort keeps document order among cells giving the same reference, so write meets the
    // first of them first.
    std::stable_sort(data.cells.begin(), data.cells.end(), [](const Data::Cell& a, const Data::Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    *d = std::move(data);
    d->open = true;
}

namespace {

// Example: prefix "x:", attributes r="B3" and s="2", type "inlineStr" give <x:c r="B3" s="2"
// t="inlineStr">content</x:c>; an empty type writes no t, which makes the cell numeric.
QString cellElement(const QString& prefix, const QVector<QPair<QString, QString>>& attributes,
                    const QString& type, const QString& content) {
    QString e = QLatin1Char('<') + prefix + QLatin1Char('c');
    for (const auto& a : attributes)
        e += QLatin1Char(' ') + a.first + QStringLiteral("=\"") + escapeXml(a.second, true) + QLatin1Char('"');
    if (!type.isEmpty()) e += QStringLiteral(" t=\"") + type + QLatin1Char('"');
    return e + QLatin1Char('>') + content + QStringLiteral("</") + prefix + QStringLiteral("c>");
}

}  // namespace

bool Workbook::write(const QString& placeholder, const QString& text) {
    if (!d->open) throw err::Error(err::ObjectMissing, QString::fromUtf8("Não está aberto nenhum livro"));
    // Only the first match in reading order is replaced. The match is case-insensitive on the
    // cell's whole current text, and the whole cell, not just the placeholder, becomes the new
    // text.
    for (Data::Cell& cell : d->cells) {
        if (!cell.hasText || !cell.text.contains(placeholder, Qt::CaseInsensitive)) continue;
        const QString& p = cell.prefix;
        // The cell's own prefix is used for is and t so they stay in the sheet's namespace;
        // xml:space="preserve" keeps leading and trailing spaces.
        cell.replacement = cellElement(
            p, cell.attributes, QStringLiteral("inlineStr"),
            QLatin1Char('<') + p + QStringLiteral("is><") + p + QStringLiteral("t xml:space=\"preserve\">") +
                escapeXml(text, false) + QStringLiteral("</") + p + QStringLiteral("t></") + p +
                QStringLiteral("is>"));
        // Later writes search this new text, not the template's.
        cell.text = text;
        return true;
    }
    return false;
}

bool Workbook::write(const QString& placeholder, const Number& number) {
    if (!d->open) throw err::Error(err::ObjectMissing, QString::fromUtf8("Não está aberto nenhum livro"));
    // Only plain decimals with a point pass: "-12.50" and "7" do, while "1e3", "1,5", ".5" and
    // "+2" are refused before any cell is touched.
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (!plain.match(number.decimal).hasMatch())
        throw err::typeMismatch(QString::fromUtf8(": '%1' não é um número").arg(number.decimal));
    for (Data::Cell& cell : d->cells) {
        if (!cell.hasText || !cell.text.contains(placeholder, Qt::CaseInsensitive)) continue;
        const QString& p = cell.prefix;
        cell.replacement = cellElement(p, cell.attributes, QString(),
                                       QLatin1Char('<') + p + QStringLiteral("v>") + number.decimal +
                                           QStringLiteral("</") + p + QStringLiteral("v>"));
        // A number cell holds no text, so no later write can match it.
        cell.hasText = false;
        cell.text.clear();
        return true;
    }
    return false;
}

namespace {

// The workbook part asking for a full calculation on load: the attribute set on
// <calcPr>, or the element put where the schema has it (before whatever follows it).
QString withFullCalculation(const QString& text, const QString& path, const QString& name) {
    // The workbook part's children the schema places after calcPr: meeting one of them first means
    // there is no calcPr, and it is inserted before that child.
    static const QStringList after = {
        QStringLiteral("oleSize"),       QStringLiteral("customWorkbookViews"),
        QStringLiteral("pivotCaches"),   QStringLiteral("smartTagPr"),
        QStringLiteral("smartTagTypes"), QStringLiteral("webPublishing"),
        QStringLiteral("fileRecoveryPr"), QStringLiteral("webPublishObjects"),
        QStringLiteral("extLst")};
    QXmlStreamReader x(text);
    int depth = 0;
    QString rootPrefix;
    while (!x.atEnd()) {
        x.readNext();
        refuseDocumentType(x, path, name);
        if (x.isStartElement()) {
            ++depth;
            if (depth == 1) {
                // An inserted calcPr takes the root's prefix so it lands in the same namespace as
                // the workbook element.
                rootPrefix = x.prefix().isEmpty() ? QString() : x.prefix().toString() + QLatin1Char(':');
                continue;
            }
            if (depth != 2) continue;
            const qsizetype tagEnd = x.characterOffset();
            const qsizetype begin = text.lastIndexOf(QLatin1Char('<'), tagEnd - 1);
            if (x.name() == QLatin1String("calcPr")) {
                // tagEnd is just past ">", so the character before it is "/" for an empty element
                // such as <calcPr calcId="1"/>, whose form is kept.
                const bool empty = text.at(tagEnd - 2) == QLatin1Char('/');
                QString tag = QLatin1Char('<') + x.qualifiedName().toString();
                for (const QXmlStreamAttribute& a : x.attributes()) {
                    // An unprefixed fullCalcOnLoad already present is dropped so the attribute
                    // appears once, set to "1".
                    if (a.name() == QLatin1String("fullCalcOnLoad") && a.namespaceUri().isEmpty()) continue;
                    tag += QLatin1Char(' ') + a.qualifiedName().toString() + QStringLiteral("=\"") +
                           escapeXml(a.value().toString(), true) + QLatin1Char('"');
                }
                tag += QStringLiteral(" fullCalcOnLoad=\"1\"") + (empty ? QStringLiteral("/>") : QStringLiteral(">"));
                return text.left(begin) + tag + text.mid(tagEnd);
            }
            // calcPr is inserted just before the start of this child.
            if (after.contains(x.name().toString()))
                return text.left(begin) + QLatin1Char('<') + rootPrefix +
                       QStringLiteral("calcPr fullCalcOnLoad=\"1\"/>") + text.mid(begin);
        } else if (x.isEndElement()) {
            // The root ends with neither calcPr nor a later child: calcPr goes just before the
            // root's end tag.
            if (depth == 1) {
                const qsizetype end = x.characterOffset();
                const qsizetype begin = text.lastIndexOf(QLatin1Char('<'), end - 1);
                return text.left(begin) + QLatin1Char('<') + rootPrefix +
                       QStringLiteral("calcPr fullCalcOnLoad=\"1\"/>") + text.mid(begin);
            }
            --depth;
        }
    }
    // Reached only when the text ends before the root's end tag: a parse error is reported first,
    // otherwise the part is refused as unfinished.
    checkXml(x, path, name);
    notAWorkbook(path, QString::fromUtf8("a parte %1 não tem fim").arg(name));
}

}  // namespace

QByteArray Workbook::archive() {
    if (!d->open) throw err::Error(err::ObjectMissing, QString::fromUtf8("Não está aberto nenhum livro"));
    QString sheet;
    qsizetype at = 0;
    // The cells are in row order, but the splice needs text order, hence the sort by begin.
    QVector<const Data::Cell*> changed;
    for (const Data::Cell& cell : d->cells)
        if (!cell.replacement.isEmpty()) changed.append(&cell);
    std::sort(changed.begin(), changed.end(),
              [](const Data::Cell* a, const Data::Cell* b) { return a->begin < b->begin; });
    sheet.reserve(d->sheetText.size() + changed.size() * 64);
    for (const Data::Cell* cell : changed) {
        // Example: one replaced cell at [100, 140) gives sheetText[0, 100) + replacement +
        // sheetText from 140 on; the text between changed cells is copied as it was.
        sheet += QStringView(d->sheetText).mid(at, cell->begin - at);
        sheet += cell->replacement;
        at = cell->end;
    }
    sheet += QStringView(d->sheetText).mid(at);

    // A new archive over the bytes stored by open, so each call starts from the file as opened,
    // not from an earlier result. Only the worksheet and the workbook part are replaced, both as
    // UTF-8 without a byte-order mark.
    Archive zip(d->bytes, d->path);
    return zip.rewrite({{d->sheetPart, sheet.toUtf8()},
                        {d->workbookPart, withFullCalculation(d->workbookText, d->path, d->workbookPart).toUtf8()}});
}

void Workbook::save(const QString& path) {
    // An empty path saves over the opened file. Saving elsewhere changes neither path() nor the
    // stored state, so later writes and saves still build on the opened file.
    const QString target = path.isEmpty() ? d->path : path;
    const QByteArray bytes = archive();
    files::WriteError error;
    // The file is written new and renamed over the old one, so what refuses is the
    // folder, never a file in use: the reason says so.
    if (!files::replaceFile(target, bytes, &error)) throw files::writeError(target, error);
}

// Back to the state of a new object: not open, no cells, no bytes.
void Workbook::close() { *d = Data(); }

}  // namespace spreadsheet
