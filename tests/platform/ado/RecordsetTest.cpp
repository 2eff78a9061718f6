// Rows read whole: fields by name in any case, positions, find and clone.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/ado/Errors.h"
#include "platform/ado/Recordset.h"

namespace {

ado::Recordset sample() {
    return ado::Recordset({QStringLiteral("Conta_ID"), QStringLiteral("codigo"), QStringLiteral("descrit")},
                          {{qlonglong(1), QStringLiteral("11"), QStringLiteral("Caixa")},
                           {qlonglong(2), QStringLiteral("12"), QStringLiteral("Depósitos à Ordem")},
                           {qlonglong(3), QStringLiteral("21"), QVariant()},
                           {qlonglong(4), QStringLiteral("22"), QString()}});
}

long errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(RecordsetTest, FieldsByNameInAnyCase) {
    ado::Recordset r = sample();
    EXPECT_TRUE(r.isOpen());
    EXPECT_EQ(r.fieldCount(), 3);
    for (const char* name : {"conta_id", "CONTA_ID", "Conta_Id"})
        EXPECT_EQ(r.value(QString::fromLatin1(name)).toLongLong(), 1) << name;
    EXPECT_EQ(r.fieldIndex(QStringLiteral("DESCRIT")), 2);
    EXPECT_FALSE(r.hasField(QStringLiteral("valor")));
    EXPECT_EQ(errorOf([&] { r.value(QStringLiteral("valor")); }), ado::ItemNotFound);
    EXPECT_EQ(errorOf([&] { r.value(7); }), ado::ItemNotFound);
    EXPECT_EQ(errorOf([&] { r.setValue(QStringLiteral("valor"), 1); }), ado::ItemNotFound);
}

TEST(RecordsetTest, NullIsNotTheEmptyText) {
    ado::Recordset r = sample();
    r.move(2);
    EXPECT_FALSE(r.value(QStringLiteral("descrit")).isValid());
    r.moveNext();
    const QVariant empty = r.value(QStringLiteral("descrit"));
    EXPECT_TRUE(empty.isValid());
    EXPECT_TRUE(empty.toString().isEmpty());
}

TEST(RecordsetTest, MovesEofAndBof) {
    ado::Recordset r = sample();
    EXPECT_FALSE(r.eof());
    EXPECT_FALSE(r.bof());
    r.movePrevious();
    EXPECT_TRUE(r.bof());
    EXPECT_EQ(errorOf([&] { r.value(0); }), ado::NoCurrentRecord);
    r.moveLast();
    EXPECT_EQ(r.value(0).toLongLong(), 4);
    r.moveNext();
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(errorOf([&] { r.value(0); }), ado::NoCurrentRecord);
    r.moveNext();  // stays at the end
    EXPECT_TRUE(r.eof());
    r.moveFirst();
    EXPECT_EQ(r.value(0).toLongLong(), 1);

    int seen = 0;
    for (r.moveFirst(); !r.eof(); r.moveNext()) ++seen;
    EXPECT_EQ(seen, r.recordCount());

    ado::Recordset none({QStringLiteral("a")}, {});
    EXPECT_TRUE(none.eof());
    EXPECT_TRUE(none.bof());
    EXPECT_EQ(none.recordCount(), 0);
    ado::Recordset closed;
    EXPECT_FALSE(closed.isOpen());
    EXPECT_TRUE(closed.eof());
}

TEST(RecordsetTest, FindFromTheCurrentRow) {
    ado::Recordset r = sample();
    EXPECT_TRUE(r.find(QStringLiteral("codigo"), QStringLiteral("21")));
    EXPECT_EQ(r.value(0).toLongLong(), 3);
    // Texts without regard to case, accents kept.
    r.moveFirst();
    EXPECT_TRUE(r.find(QStringLiteral("DESCRIT"), QStringLiteral("DEPÓSITOS À ORDEM")));
    EXPECT_EQ(r.position(), 1);
    // Numbers by value, whatever their type.
    r.moveFirst();
    EXPECT_TRUE(r.find(QStringLiteral("conta_id"), 4.0));
    EXPECT_EQ(r.position(), 3);
    // Rows before the current one are not searched.
    EXPECT_FALSE(r.find(QStringLiteral("conta_id"), 1));
    EXPECT_TRUE(r.eof());
    r.moveFirst();
    EXPECT_TRUE(r.find(QStringLiteral("descrit"), QVariant()));
    EXPECT_EQ(r.position(), 2);
    EXPECT_EQ(errorOf([&] { r.find(QStringLiteral("nope"), 1); }), ado::ItemNotFound);
}

TEST(RecordsetTest, CloneIsIndependent) {
    ado::Recordset r = sample();
    r.moveLast();
    ado::Recordset c = r.clone();
    EXPECT_EQ(c.position(), 0);
    c.setValue(QStringLiteral("codigo"), QStringLiteral("99"));
    c.moveNext();
    r.moveFirst();
    EXPECT_EQ(r.value(QStringLiteral("codigo")).toString(), QStringLiteral("11"));
    EXPECT_EQ(r.position(), 0);
    r.close();
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(c.recordCount(), 4);
}

}  // namespace
