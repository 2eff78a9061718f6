/*
 * Builds small .xlsx archives with libzip, fills their placeholders through spreadsheet::Workbook
 * and reads the saved archive back to check it. Helpers write sheet, shared-string and workbook
 * XML from raw fragments and pack them with writeZip. readZip returns each member's contents or
 * stored bytes, so tests can prove that untouched members were not recompressed. Tests follow
 * open, write, save and close: placeholders are found in the first worksheet's A1:K200, numbers
 * replace the cell, texts become inline strings, the workbook is flagged for full recalculation,
 * and bad archives throw err::Error with the book left closed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <functional>
#include <zip.h>

#include "platform/error/Error.h"
#include "platform/spreadsheet/Workbook.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Members = QMap<QString, QByteArray>;

// --- small workbooks made here -------------------------------------------------------

QByteArray sheetXml(const QString& rows) {
    // The pageMargins element after sheetData gives a save something it must keep in place after
    // the cells.
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<dimension ref=\"A1:L201\"/><sheetData>") +
            rows + QStringLiteral("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                                  "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>"))
        .toUtf8();
}

// Each item is the raw inner XML of one si element, so callers escape their text and may pass
// rich-text runs.
QByteArray sharedStringsXml(const QStringList& items) {
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    // Items are joined with nothing between them, so list order sets each shared index: the first
    // item is 0.
    for (const QString& i : items) xml += QStringLiteral("<si>") + i + QStringLiteral("</si>");
    return (xml + QStringLiteral("</sst>")).toUtf8();
}

// Mapa is listed first but points to rId2, which smallWorkbook maps to sheet2.xml; tail lands
// after the sheets list, where the calcPr cases put their settings.
QByteArray workbookXml(const QString& tail = QString()) {
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"Mapa\" sheetId=\"1\" r:id=\"rId2\"/>"
                "<sheet name=\"Notas\" sheetId=\"2\" r:id=\"rId1\"/></sheets>") +
            tail + QStringLiteral("</workbook>"))
        .toUtf8();
}

// The first sheet listed is sheet2.xml on purpose: the order of the workbook counts,
// not the part's name.
Members smallWorkbook(const QString& firstSheetRows, const QStringList& shared,
                      const QString& secondSheetRows = QString()) {
    // rId1 names its sheet relative to the workbook part and rId2 with an absolute path, so both
    // target forms must resolve.
    const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    Members m;
    m["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
        "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    m["_rels/.rels"] = (QStringLiteral(
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"") +
                        rel + QStringLiteral("officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"))
                           .toUtf8();
    m["xl/workbook.xml"] = workbookXml();
    m["xl/_rels/workbook.xml.rels"] =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"") +
         rel + QStringLiteral("worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"") +
         rel + QStringLiteral("worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/><Relationship Id=\"rId3\" Type=\"") +
         rel + QStringLiteral("sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId4\" Type=\"") +
         rel + QStringLiteral("styles\" Target=\"styles.xml\"/></Relationships>"))
            .toUtf8();
    // The first sheet in workbook order gets the rows the tests search; sheet1.xml is the second
    // worksheet.
    m["xl/worksheets/sheet2.xml"] = sheetXml(firstSheetRows);
    m["xl/worksheets/sheet1.xml"] = sheetXml(secondSheetRows);
    m["xl/sharedStrings.xml"] = sharedStringsXml(shared);
    m["xl/styles.xml"] = "<?xml version=\"1.0\"?><styleSheet "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                         "<cellXfs count=\"4\"/></styleSheet>";
    return m;
}

// libzip reads the member buffers only at zip_close, and freep 0 leaves them owned by the map,
// which lives until then; a failed ASSERT only returns from this helper.
void writeZip(const QString& path, const Members& members) {
    QFile::remove(path);
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (auto it = members.begin(); it != members.end(); ++it) {
        zip_source_t* s = zip_source_buffer(z, it.value().constData(), it.value().size(), 0);
        ASSERT_GE(zip_file_add(z, it.key().toUtf8().constData(), s, 0), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Every member of an archive: its contents, or with `raw` its stored (compressed) bytes.
Members readZip(const QString& path, bool raw = false) {
    Members m;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open; a failure is reported
    // and gives an empty map.
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(z, nullptr) << path.toStdString();
    if (!z) return m;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        const zip_uint64_t size = raw ? st.comp_size : st.size;
        // ZIP_FL_COMPRESSED reads the stored bytes as they are, with comp_size as their length.
        zip_file_t* f = zip_fopen_index(z, i, raw ? ZIP_FL_COMPRESSED : 0);
        QByteArray bytes(qsizetype(size), '\0');
        EXPECT_EQ(zip_fread(f, bytes.data(), size), zip_int64_t(size));
        zip_fclose(f);
        m[QString::fromUtf8(st.name)] = bytes;
    }
    zip_close(z);
    return m;
}

// The element of one cell of a saved sheet, as written.
QString cellOf(const QByteArray& sheet, const QString& ref) {
    // Non-greedy, so the match ends at the first </c> or at a self-closing tag; an absent cell
    // gives an empty string.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*?(/>|>.*?</c>)").arg(ref));
    return re.match(QString::fromUtf8(sheet)).captured(0);
}

QString inlineCell(const QString& ref, const QString& text) {
    // The text goes in unescaped, so callers write &lt;X&gt; for <X>.
    return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, text);
}

QString sharedCell(const QString& ref, int index, int style = 0) {
    // Style 0 leaves out the s attribute: sharedCell("A1", 0, 2) gives <c r="A1" s="2"
    // t="s"><v>0</v></c>, while sharedCell("B2", 2) gives <c r="B2" t="s"><v>2</v></c>.
    const QString s = style ? QStringLiteral(" s=\"%1\"").arg(style) : QString();
    return QStringLiteral("<c r=\"%1\"%2 t=\"s\"><v>%3</v></c>").arg(ref, s).arg(index);
}

class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Workbooks are written under the test environment's root; the last test counts the files
        // left in this folder.
        dir = testenv::root() + QStringLiteral("/workbooks");
        QDir().mkpath(dir);
        path = dir + QStringLiteral("/Mapa.xlsx");
    }
    QString dir;
    QString path;
};

TEST_F(WorkbookTest, FillsSharedAndInlineStringsKeepingStylesAndReadsBack) {
    writeZip(path, smallWorkbook(
                       QStringLiteral("<row r=\"1\">") + sharedCell("A1", 0, 2) +
                           QStringLiteral("<c r=\"B1\" s=\"3\" t=\"inlineStr\"><is><t>&lt;data_1&gt;</t></is></c>"
                                          "<c r=\"C1\" s=\"1\"><f>SUM(D1:E1)</f><v>3</v></c></row>"
                                          "<row r=\"2\">") +
                           sharedCell("A2", 1, 3) + sharedCell("B2", 2) + QStringLiteral("</row>"),
                       {QStringLiteral("<t>&lt;A10101_1&gt;</t>"),
                        // rich text: the runs make one text; phonetic runs are not part of it
                        QStringLiteral("<r><t>Total </t></r><r><t xml:space=\"preserve\">&lt;a10101_2&gt; €</t></r>"
                                       "<rPh sb=\"0\" eb=\"1\"><t>&lt;P1_1&gt;</t></rPh>"),
                        QStringLiteral("<t>&lt;P1_1&gt;</t>")}));
    spreadsheet::Workbook book;
    book.open(path);
    EXPECT_TRUE(book.write(QStringLiteral("<A10101_1>"), spreadsheet::Number{QStringLiteral("-1234.5")}));
    // Placeholders match without regard to case: <A10101_2> finds &lt;a10101_2&gt; inside the rich
    // text of shared item 1, and the whole cell A2 becomes the number 0 with its style 3 kept.
    EXPECT_TRUE(book.write(QStringLiteral("<A10101_2>"), spreadsheet::Number{QStringLiteral("0")}));
    EXPECT_TRUE(book.write(QStringLiteral("<DATA_1>"), QStringLiteral("01-01-2024 : 31-12-2024 & <x>")));
    EXPECT_TRUE(book.write(QStringLiteral("<P1_1>"), spreadsheet::Number{QStringLiteral("7")}));
    book.save();
    book.close();

    const QByteArray sheet = readZip(path)["xl/worksheets/sheet2.xml"];
    EXPECT_EQ(cellOf(sheet, "A1"), QStringLiteral("<c r=\"A1\" s=\"2\"><v>-1234.5</v></c>"));
    EXPECT_EQ(cellOf(sheet, "A2"), QStringLiteral("<c r=\"A2\" s=\"3\"><v>0</v></c>"));
    // A written text becomes an inline string, escaped, marked xml:space="preserve", with its
    // style kept.
    EXPECT_EQ(cellOf(sheet, "B1"), QStringLiteral("<c r=\"B1\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                                  "01-01-2024 : 31-12-2024 &amp; &lt;x&gt;</t></is></c>"));
    // Filled numbers drop t and keep s only when the cell had one, so B2 gets no style.
    EXPECT_EQ(cellOf(sheet, "B2"), QStringLiteral("<c r=\"B2\"><v>7</v></c>"));
    // The formula cell holds no placeholder and is copied unchanged.
    EXPECT_EQ(cellOf(sheet, "C1"), QStringLiteral("<c r=\"C1\" s=\"1\"><f>SUM(D1:E1)</f><v>3</v></c>"));

    // Reopened: written texts are cell texts again, written numbers hold no placeholder.
    book.open(path);
    EXPECT_FALSE(book.write(QStringLiteral("<A10101_1>"), QStringLiteral("x")));
    // A placeholder may be any part of a cell's text: this finds B1's written text by a middle
    // part, with X in another case.
    EXPECT_TRUE(book.write(QStringLiteral("31-12-2024 & <X>"), QStringLiteral("y")));
}

TEST_F(WorkbookTest, OnlyTheFirstCellOfA1ToK200OfTheFirstWorksheetIsFilled) {
    struct Case {
        const char* name;
        QString rows;         // the first worksheet
        QString secondSheet;  // the second one
        bool found;
        const char* filled;   // the cell that changes
    } cases[] = {
        {"right of K", QStringLiteral("<row r=\"1\">") + inlineCell("L1", "&lt;X&gt;") + "</row>", {}, false, ""},
        {"below row 200", QStringLiteral("<row r=\"201\">") + inlineCell("A201", "&lt;X&gt;") + "</row>", {},
         false, ""},
        {"second worksheet only", {}, QStringLiteral("<row r=\"1\">") + inlineCell("A1", "&lt;X&gt;") + "</row>",
         false, ""},
        {"K200 is inside", QStringLiteral("<row r=\"200\">") + inlineCell("K200", "&lt;X&gt;") + "</row>", {},
         true, "K200"},
        {"row by row: K1 before A2",
         QStringLiteral("<row r=\"1\">") + inlineCell("K1", "&lt;X&gt;") + "</row><row r=\"2\">" +
             inlineCell("A2", "&lt;X&gt;") + "</row>",
         {}, true, "K1"},
        {"a number cell is no text", QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c>") +
             inlineCell("B1", "a &lt;x&gt; b") + "</row>", {}, true, "B1"},
        {"references left out count on",
         QStringLiteral("<row><c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>&lt;X&gt;</t></is></c></row>"),
         {}, true, ""},
    };
    // Each case builds a fresh archive. The search covers columns A to K and rows 1 to 200 of the
    // first worksheet in workbook order, row by row, and fills only its first match, so K1 wins
    // over A2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeZip(path, smallWorkbook(c.rows, {}, c.secondSheet));
        const Members before = readZip(path);
        spreadsheet::Workbook book;
        book.open(path);
        EXPECT_EQ(book.write(QStringLiteral("<x>"), spreadsheet::Number{QStringLiteral("5")}), c.found);
        book.save();
        const Members after = readZip(path);
        // The second worksheet must come back byte for byte.
        EXPECT_EQ(after["xl/worksheets/sheet1.xml"], before["xl/worksheets/sheet1.xml"]);
        const QByteArray sheet = after["xl/worksheets/sheet2.xml"];
        // Exactly one number is written and one placeholder goes, even where two cells hold it.
        EXPECT_EQ(sheet.count("<v>5</v>"), c.found ? 1 : 0);
        EXPECT_EQ(sheet.toLower().count("&lt;x&gt;"),
                  before["xl/worksheets/sheet2.xml"].toLower().count("&lt;x&gt;") - (c.found ? 1 : 0));
        // Cells without r attributes are placed by counting the cells before them, so that case is
        // found but names no cell to check.
        if (*c.filled) EXPECT_TRUE(cellOf(sheet, c.filled).contains("<v>5</v>"));
    }
}

TEST_F(WorkbookTest, OtherMembersStayByteForByteAndTheWorkbookAsksForRecalculation) {
    struct Case {
        const char* name;
        QString tail;      // what follows <sheets> in the workbook part
        QString expected;  // the same after the save
    } cases[] = {
        {"no calculation settings", {}, QStringLiteral("<calcPr fullCalcOnLoad=\"1\"/>")},
        {"settings kept, flag added", QStringLiteral("<calcPr calcId=\"191029\"/>"),
         QStringLiteral("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>")},
        {"flag off becomes on", QStringLiteral("<calcPr fullCalcOnLoad=\"0\" calcId=\"1\"></calcPr>"),
         QStringLiteral("<calcPr calcId=\"1\" fullCalcOnLoad=\"1\"></calcPr>")},
        {"put before what follows it",
         QStringLiteral("<definedNames><definedName name=\"a\">Mapa!$A$1</definedName></definedNames><extLst/>"),
         QStringLiteral("<definedNames><definedName name=\"a\">Mapa!$A$1</definedName></definedNames>"
                        "<calcPr fullCalcOnLoad=\"1\"/><extLst/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Members m = smallWorkbook(QStringLiteral("<row r=\"3\">") + sharedCell("C3", 0) + "</row>",
                                  {QStringLiteral("<t>&lt;x&gt;</t>")});
        m["xl/workbook.xml"] = workbookXml(c.tail);
        // A large compressible member: copying it recompressed would change its stored bytes,
        // which the raw comparison below would catch.
        m["xl/media/image1.png"] = QByteArray(5000, '\x7f') + QByteArray("\x89PNG\x00", 5);
        writeZip(path, m);
        const Members rawBefore = readZip(path, true);
        spreadsheet::Workbook book;
        book.open(path);
        ASSERT_TRUE(book.write(QStringLiteral("<x>"), spreadsheet::Number{QStringLiteral("1.25")}));
        book.save();
        const Members after = readZip(path);
        const Members rawAfter = readZip(path, true);
        // No member may be added or dropped by the save.
        ASSERT_EQ(rawAfter.keys(), rawBefore.keys());
        for (const QString& name : rawBefore.keys()) {
            // Only the filled sheet and the workbook part may change; every other member's stored
            // bytes must match.
            if (name == "xl/worksheets/sheet2.xml" || name == "xl/workbook.xml") continue;
            EXPECT_EQ(rawAfter[name], rawBefore[name]) << name.toStdString();
        }
        // fullCalcOnLoad="1" is added as the last attribute of an existing calcPr, a "0" is
        // removed first, and a new calcPr goes after definedNames and before extLst.
        EXPECT_EQ(QString::fromUtf8(after["xl/workbook.xml"]),
                  QString::fromUtf8(workbookXml(c.expected)));
    }
}

TEST_F(WorkbookTest, FailsCleanlyOnFilesThatAreNoWorkbook) {
    Members noSheet = smallWorkbook({}, {});
    // The first sheet's member is gone while the workbook still lists it.
    noSheet.remove("xl/worksheets/sheet2.xml");
    Members withDocType = smallWorkbook({}, {});
    // A part with a document type declaration must be refused, not read.
    withDocType["xl/worksheets/sheet2.xml"] =
        "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&e;</t></is></c></row></sheetData></worksheet>";
    Members brokenXml = smallWorkbook({}, {});
    brokenXml["xl/sharedStrings.xml"] = "<sst><si><t>open";
    Members huge = smallWorkbook({}, {});
    // One byte over MaxMemberSize is enough to refuse the shared strings part.
    huge["xl/sharedStrings.xml"] = QByteArray(spreadsheet::Workbook::MaxMemberSize + 1, ' ');

    struct Case {
        const char* name;
        std::function<void()> make;
        long number;
    } cases[] = {
        {"missing file", [&] { QFile::remove(path); }, 53},
        {"not an archive", [&] {
             QFile f(path);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             // A local-file header with no archive behind it.
             f.write("PK\x03\x04 this is not really a zip archive");
         }, spreadsheet::NotAWorkbook},
        {"truncated archive", [&] {
             writeZip(path, smallWorkbook({}, {}));
             QFile f(path);
             f.open(QIODevice::ReadWrite);
             // Halving the archive loses its central directory, which sits at the end of a zip
             // file.
             f.resize(f.size() / 2);
         }, spreadsheet::NotAWorkbook},
        {"no worksheet", [&] { writeZip(path, noSheet); }, spreadsheet::NotAWorkbook},
        {"document type", [&] { writeZip(path, withDocType); }, spreadsheet::NotAWorkbook},
        {"broken part", [&] { writeZip(path, brokenXml); }, spreadsheet::NotAWorkbook},
        {"part past the bound", [&] { writeZip(path, huge); }, spreadsheet::NotAWorkbook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first rewrites or removes the one file at path.
        c.make();
        spreadsheet::Workbook book;
        try {
            book.open(path);
            // Reached only when open does not throw.
            ADD_FAILURE() << "opened";
        } catch (const err::Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
        }
        // After a failed open the book stays closed, and write throws instead of returning false.
        EXPECT_FALSE(book.isOpen());
        EXPECT_THROW(book.write(QStringLiteral("<x>"), QStringLiteral("1")), err::Error);
    }
}

TEST_F(WorkbookTest, RefusesNumbersThatAreNotPlainDecimals) {
    writeZip(path, smallWorkbook(QStringLiteral("<row r=\"1\">") + inlineCell("A1", "&lt;x&gt;") + "</row>", {}));
    spreadsheet::Workbook book;
    book.open(path);
    // Only an optional minus, then digits and, if any, a dot with digits on both sides pass; each
    // rejected text throws rather than returning false.
    for (const char* text : {"1,5", "1e3", "", "- 1", "1.", ".5", "NaN"}) {
        EXPECT_THROW(book.write(QStringLiteral("<x>"), spreadsheet::Number{QString::fromLatin1(text)}),
                     err::Error)
            << text;
    }
    // The rejected writes leave the placeholder in place, so this one still finds it.
    EXPECT_TRUE(book.write(QStringLiteral("<x>"), spreadsheet::Number{QStringLiteral("-0.125")}));
}

TEST_F(WorkbookTest, SavesElsewhereLeavingTheOpenedFileAlone) {
    writeZip(path, smallWorkbook(QStringLiteral("<row r=\"1\">") + inlineCell("A1", "&lt;x&gt;") + "</row>", {}));
    const Members before = readZip(path, true);
    spreadsheet::Workbook book;
    book.open(path);
    book.write(QStringLiteral("<x>"), QStringLiteral("feito"));
    const QString copy = dir + QStringLiteral("/Copia.xlsx");
    book.save(copy);
    // The stored bytes of the opened file are unchanged by saving to another path.
    EXPECT_EQ(readZip(path, true), before);
    EXPECT_TRUE(readZip(copy)["xl/worksheets/sheet2.xml"].contains("feito"));
    // Hidden files are counted too, so a temporary left by the save would make the count 3.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
    EXPECT_THROW(book.save(dir + QStringLiteral("/no/such/folder/x.xlsx")), err::Error);
}

}  // namespace
