/*
 * Checks platform::fixed, which writes a double with a given number of decimals, against a table
 * of value, decimal count and expected text. fixed_data fills the rows and QtTest runs fixed once
 * per row, fetching its three columns and comparing the result with the expected text.
 */
#include "platform/core/Format.h"
#include "support/TestEnv.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestFormat : public QObject {
    Q_OBJECT

private slots:
    void fixed_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // Exact halves go to the even digit, as printf does.
        QTest::newRow("2.5 to none") << 2.5 << 0 << "2";
        QTest::newRow("3.5 to none") << 3.5 << 0 << "4";
        QTest::newRow("0.5 to none") << 0.5 << 0 << "0";
        QTest::newRow("1234.5 to none") << 1234.5 << 0 << "1234";
        // 0.125 is exact in binary, so it is a true half and goes to the even digit 2.
        QTest::newRow("0.125 to two") << 0.125 << 2 << "0.12";
        // 0.375 is likewise an exact half, and 8 is the even neighbour, so this rounds up.
        QTest::newRow("0.375 to two") << 0.375 << 2 << "0.38";
        // Decimal fractions are not halves in binary: 2.675 is stored just below.
        QTest::newRow("2.675 to two") << 2.675 << 2 << "2.67";
        // 3.4375 is exact in binary but not a half at two decimals: the remainder 0.0075 is above
        // 0.005, so it rounds up to 3.44.
        QTest::newRow("3.4375 to two") << 3.4375 << 2 << "3.44";
        QTest::newRow("padding") << 12.5 << 2 << "12.50";
        QTest::newRow("small") << 0.0042 << 4 << "0.0042";
        QTest::newRow("negative") << -1.0 << 2 << "-1.00";
        QTest::newRow("huge") << 1e21 << 0 << "1000000000000000000000";
        // The expected text comes from QString::number with 'f' and 2, so the largest double must
        // match it digit for digit.
        QTest::newRow("largest") << std::numeric_limits<double>::max() << 2
                                 << QString::number(std::numeric_limits<double>::max(), 'f', 2);
        // Infinity and NaN are expected in lower case, with no sign or decimals.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2 << "inf";
        QTest::newRow("not a number") << std::nan("") << 2 << "nan";
    }

    void fixed() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(platform::fixed(value, decimals), text);
    }
};

PRICELARK_TEST_MAIN(TestFormat)
#include "tst_format.moc"
