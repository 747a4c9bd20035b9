/*
 * Checks the shared helpers in `core/common`: the text each error kind prints, ISO 8601 parsing
 * into local or UTC times, money written from whole cents, random version 4 UUIDs, and the
 * case-changing text formatters. Date and money checks are table-driven: each case row feeds one
 * parameterized test. The lambda closing each instantiation names the generated test after the
 * row's `name`, so a failure points at the row. The formatter test runs one formatter over several
 * strings in turn, resetting text and cursor before each call.
 */
#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/common/text_formatters.h"
#include "core/common/uuid.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kovalta;

TEST(ErrorTextForms, EachKindPrintsItsPrefix) {
    EXPECT_EQ(StateError("sin sesión").toString(), "Bad state: sin sesión");
    EXPECT_EQ(GenericException("falló").toString(), "Exception: falló");
    EXPECT_EQ(ArgumentError("monto").toString(), "Invalid argument(s): monto");
    EXPECT_EQ(FormatError("fecha").toString(), "FormatException: fecha");
    EXPECT_EQ(FileSystemError("Cannot open file", "/tmp/x y.pdf").toString(),
              "FileSystemException: Cannot open file, path = '/tmp/x y.pdf'");
    // A plain standard exception comes back as its own text with no prefix, while a `StateError`
    // passed through the same `errorText` gets its "Bad state: " prefix.
    const std::runtime_error plain("raw");
    EXPECT_EQ(errorText(plain), "raw");
    const StateError state("dentro");
    EXPECT_EQ(errorText(state), "Bad state: dentro");
}

// Rows with `valid` false leave `utc` empty and only check that both parsers reject the text;
// `isUtc` says whether the parsed value must carry `Qt::UTC`.
struct IsoCase {
    const char* name;
    const char* text;
    bool valid;
    const char* utc;  // expected value in UTC, or the local wall time when local
    bool isUtc;
};

class Iso8601 : public ::testing::TestWithParam<IsoCase> {};

TEST_P(Iso8601, ParsesOrRejects) {
    const auto& c = GetParam();
    const auto parsed = tryParseIso8601(QString::fromUtf8(c.text));
    // `ASSERT` rather than `EXPECT`, because the lines below dereference `parsed`. Both entry
    // points must agree: text the optional form rejects makes the throwing form raise
    // `FormatError`.
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!c.valid) {
        EXPECT_THROW(parseIso8601(QString::fromUtf8(c.text)), FormatError);
        return;
    }
    EXPECT_EQ(parsed->timeSpec() == Qt::UTC, c.isUtc);
    // Offsets are folded into UTC. For example, 08:30 at -06:00 becomes 14:30, 20:00 at +0530
    // becomes 14:30, and 23:00 at -02:00 becomes 01:00 the next day. A fraction of .123456 keeps
    // only .123.
    EXPECT_EQ(parsed->toString("yyyy-MM-dd HH:mm:ss.zzz"), c.utc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Iso8601,
    ::testing::Values(IsoCase{"dateOnly", "2024-03-05", true, "2024-03-05 00:00:00.000", false},
                      IsoCase{"tSeparator", "2024-03-05T14:30:00", true, "2024-03-05 14:30:00.000", false},
                      IsoCase{"spaceSeparator", "2024-03-05 14:30:00", true, "2024-03-05 14:30:00.000", false},
                      IsoCase{"fractionMicros", "2024-03-05T14:30:00.123456", true, "2024-03-05 14:30:00.123", false},
                      IsoCase{"zulu", "2024-03-05T14:30:00Z", true, "2024-03-05 14:30:00.000", true},
                      IsoCase{"negativeOffset", "2024-03-05T08:30:00-06:00", true, "2024-03-05 14:30:00.000", true},
                      IsoCase{"compactOffset", "2024-03-05T20:00:00+0530", true, "2024-03-05 14:30:00.000", true},
                      IsoCase{"offsetCrossesDay", "2024-03-05T23:00:00-02:00", true, "2024-03-06 01:00:00.000", true},
                      IsoCase{"minutesOnly", "2024-03-05T14:30", true, "2024-03-05 14:30:00.000", false},
                      IsoCase{"leapDay", "2024-02-29", true, "2024-02-29 00:00:00.000", false},
                      IsoCase{"notLeapYear", "2023-02-29", false, "", false},
                      IsoCase{"dayMonthYear", "05/03/2024", false, "", false}, IsoCase{"empty", "", false, "", false},
                      IsoCase{"hour25", "2024-03-05T25:00:00", false, "", false},
                      IsoCase{"words", "mañana", false, "", false}),
    [](const auto& i) { return std::string(i.param.name); });

// `cents` is what `toCents` must return for `value`; `text` is what `formatMoney` writes for the
// same value.
struct MoneyCase {
    const char* name;
    double value;
    const char* text;
    long long cents;
};

class MoneyFormat : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyFormat, WritesPesosFromWholeCents) {
    EXPECT_EQ(toCents(GetParam().value), GetParam().cents);
    EXPECT_EQ(formatMoney(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyFormat,
    ::testing::Values(MoneyCase{"zero", 0, "$0.00", 0}, MoneyCase{"halfCentRoundsUp", 0.005, "$0.01", 1},
                      MoneyCase{"negativeHalfCentAwayFromZero", -0.005, "-$0.01", -1},
                      MoneyCase{"thousands", 1234.5, "$1,234.50", 123450},
                      MoneyCase{"negativeThousands", -1234.5, "-$1,234.50", -123450},
                      MoneyCase{"billion", 1e9, "$1,000,000,000.00", 100000000000LL},
                      MoneyCase{"tensOfBillionsKeepTheirCents", 12345678901.23, "$12,345,678,901.23", 1234567890123LL},
                      MoneyCase{"largestAmount", kLargestAmount, "$90,071,992,547,409.91", 9007199254740991LL},
                      MoneyCase{"binaryNoise", 1.005, "$1.01", 101},
                      MoneyCase{"sumOfTenths", 0.1 + 0.2 + 0.3, "$0.60", 60}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MoneyFormat, MxnSuffix) { EXPECT_EQ(formatMoneyMxn(1234.5), "$1,234.50 MXN"); }

TEST(Uuid, IsRandomVersion4) {
    // Requires lowercase hex, the version digit 4 opening the third group and 8, 9, a or b opening
    // the fourth; `static` so the pattern is compiled once.
    static const QRegularExpression v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const QString a = newUuidV4();
    EXPECT_TRUE(v4.match(a).hasMatch()) << a.toStdString();
    // A second call must differ, which catches a generator that repeats its value.
    EXPECT_NE(a, newUuidV4());
}

TEST(TextFormatters, RecaseAndKeepCursorAfterSameCharacters) {
    UpperCaseTextFormatter upper;
    LowerCaseTextFormatter lower;
    QString text = "xaxa010101ab1";
    int pos = 4;
    upper.validate(text, pos);
    EXPECT_EQ(text, "XAXA010101AB1");
    EXPECT_EQ(pos, 4);
    // "ß" uppercases to "SS", so the text grows by one and the cursor at the end moves from 6 to 7
    // to stay after the same characters.
    text = "straße";
    pos = 6;
    upper.validate(text, pos);
    EXPECT_EQ(text, "STRASSE");
    EXPECT_EQ(pos, 7);
    // Lowercasing "ó" keeps the length, so the cursor stays at 3.
    text = "Ana.López@Empresa.MX";
    pos = 3;
    lower.validate(text, pos);
    EXPECT_EQ(text, "ana.lópez@empresa.mx");
    EXPECT_EQ(pos, 3);
}
