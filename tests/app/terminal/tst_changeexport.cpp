// The catalogue change log as the view words it and as --changes writes it out: the lines of
// each kind, CSV that a spreadsheet reads as data, an Atom feed that a strict XML parser
// accepts, and the --since periods and dates.

#include "app/terminal/ChangeExport.h"
#include "support/ChangeSamples.h"
#include "support/TestEnv.h"
#include "text/ChangeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

using changes::Change;
using changes::Kind;
using changes::LoggedChange;
using changes::PriceKey;

// Checks how catalogue changes are worded and exported by passing hand-built Change and
// LoggedChange values to the app's export functions and comparing the strings or bytes that come
// back. The helpers build changes of one fixed sample model, optionally with a price key and old
// or new values. They then wrap each change with the time it was seen and the time of the previous
// fetch. Data-driven slots cover single lines and single CSV fields, and other slots check a whole
// CSV document, an Atom feed read back with QXmlStreamReader, JSON, grouped text, the --since
// parser, the seenSince cutoff and the format names. The metatype declaration lets a Change travel
// through a QTest data column.
Q_DECLARE_METATYPE(changes::Change)

namespace {

using samples::utcTime;

// A null C string becomes an absent value, so the rows can tell a missing old or new value apart
// from an empty one; any other text is read as UTF-8.
std::optional<QString> text(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

// Both values default to absent and the key stays absent unless given, which is the shape the
// non-price kinds use.
Change change(Kind kind, const char* oldValue = nullptr, const char* newValue = nullptr,
              std::optional<PriceKey> key = std::nullopt) {
    return {kind,
            QStringLiteral("anthropic/claude-opus-4.1"),
            QStringLiteral("Anthropic: Claude Opus 4.1"),
            key,
            text(oldValue),
            text(newValue)};
}

// The key names which of the model's prices moved.
Change price(PriceKey key, const char* oldValue, const char* newValue) {
    return change(Kind::Price, oldValue, newValue, key);
}

// A null previous time gives an invalid QDateTime, which the exports below write as an empty CSV
// cell or a JSON null.
LoggedChange logged(const Change& c, const char* seen, const char* previous) {
    return {c, utcTime(seen), previous ? utcTime(previous) : QDateTime()};
}

// The zone the export functions use for displayed times; textGroupsByFetch passes Europe/Berlin
// instead to show that the zone shifts the printed times.
const QTimeZone utc = QTimeZone::utc();

} // namespace

class TestChangeExport : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs one change with its line, read against 13 Dec 2026, the day that changeLines
    // passes as today. Token prices are stored per token and shown per million, so 0.00000125
    // becomes $1.25. An absent value shows as a dash, a zero price as free, and text that is no
    // number is shown as written.
    void changeLines_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("expected");
        // The percentage is (0.625 − 1.25) / 1.25 = −50 %, written with a true minus sign and a
        // space before the percent sign.
        QTest::newRow("input halved") << price(PriceKey::Input, "0.00000125", "0.000000625")
                                      << "Input $1.25 → $0.625 (−50 %)";
        QTest::newRow("output up")
            << price(PriceKey::Output, "0.000002", "0.0000025") << "Output $2.00 → $2.50 (+25 %)";
        // Two decimals would round 1.004 back to 1.00, so both prices widen to three decimals,
        // which keeps the change visible.
        QTest::newRow("a little up") << price(PriceKey::Input, "0.000001", "0.000001004")
                                     << "Input $1.000 → $1.004 (+0.4 %)";
        QTest::newRow("now free") << price(PriceKey::Output, "0.000001", "0")
                                  << "Output $1.00 → free (−100 %)";
        // With no old value there is no base for a percentage, so none is shown.
        QTest::newRow("cache read appears")
            << price(PriceKey::CacheRead, nullptr, "0.0000003") << "Cache read — → $0.30";
        QTest::newRow("one-hour cache write goes")
            << price(PriceKey::CacheWrite1h, "0.000006", nullptr) << "Cache write (1 h) $6.00 → —";
        // Search, request and image prices are per unit, not per token, so 0.01 stays $0.01
        // instead of being scaled by a million.
        QTest::newRow("per search")
            << price(PriceKey::WebSearch, "0.01", "0.005") << "Web search $0.01 → $0.005 (−50 %)";
        // A zero old price reads free and, as with a missing value, leaves no percentage.
        QTest::newRow("per request")
            << price(PriceKey::Request, "0", "0.0002") << "Per request free → $0.0002";
        QTest::newRow("text that is no number")
            << price(PriceKey::Image, "n/a", "0.04") << "Per image n/a → $0.04";
        QTest::newRow("added") << change(Kind::Added) << "Added";
        QTest::newRow("removed") << change(Kind::Removed) << "Removed";
        QTest::newRow("free variant") << change(Kind::FreeVariantEnded) << "Free variant ended";
        // Counted from 13 Dec 2026, the 31st is 18 days away. Only the new date matters, as the
        // next row shows: its old value is ignored and the 14th is 1 day away.
        QTest::newRow("leaves in 18 days")
            << change(Kind::Expiration, nullptr, "2026-12-31") << "Leaves 31 Dec (18 days)";
        QTest::newRow("leaves tomorrow")
            << change(Kind::Expiration, "2026-12-31", "2026-12-14") << "Leaves 14 Dec (1 day)";
        QTest::newRow("leaves today")
            << change(Kind::Expiration, nullptr, "2026-12-13") << "Leaves 13 Dec (today)";
        // The year appears once the date falls outside 2026, and 5 Jan 2027 is 23 days after 13
        // Dec.
        QTest::newRow("leaves next year")
            << change(Kind::Expiration, nullptr, "2027-01-05") << "Leaves 5 Jan 2027 (23 days)";
        // This far off, the line carries no day count.
        QTest::newRow("leaves in decades")
            << change(Kind::Expiration, nullptr, "2098-12-31") << "Leaves 31 Dec 2098";
        // A date before 13 Dec is worded in the past tense, with no count.
        QTest::newRow("was to leave")
            << change(Kind::Expiration, nullptr, "2026-12-01") << "Was to leave 1 Dec";
        // An expiry that loses its date means the model stays.
        QTest::newRow("stays") << change(Kind::Expiration, "2026-12-31", nullptr)
                               << "No longer leaving";
        // Token counts are shortened, so 128000 becomes 128k, and in the next row 1048576 is shown
        // as 1.0M, with one decimal.
        QTest::newRow("context") << change(Kind::Context, "128000", "200000")
                                 << "Context 128k → 200k";
        QTest::newRow("context appears")
            << change(Kind::Context, nullptr, "1048576") << "Context — → 1.0M";
        // Tier and time-window changes print no values; only whether the old or new value is
        // absent picks the wording.
        QTest::newRow("tiers added") << change(Kind::Tiers, nullptr, "over 200000: input 0.000006")
                                     << "Long-context prices added";
        QTest::newRow("windows changed")
            << change(Kind::TimeWindows, "a", "b") << "Time-of-day prices changed";
        QTest::newRow("windows removed")
            << change(Kind::TimeWindows, "a", nullptr) << "Time-of-day prices removed";
        QTest::newRow("variable") << change(Kind::BecameVariable) << "Price now varies";
        QTest::newRow("fixed") << change(Kind::StoppedBeingVariable) << "Price no longer varies";
    }

    // Today is fixed at 13 Dec 2026 so that the expiry rows' day counts do not depend on the
    // clock.
    void changeLines() {
        QFETCH(Change, change);
        QFETCH(QString, expected);
        QCOMPARE(app::changeLine(change, QDate(2026, 12, 13)), expected);
    }

    // Fields follow CSV quoting: a comma, quote or line break wraps the field in quotes, with
    // inner quotes doubled. A field that begins with =, +, -, @ or a tab gets a leading apostrophe
    // so a spreadsheet reads it as text. A sign later in the field is left alone.
    void csvFields_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Claude Opus 4.1"
                               << "Claude Opus 4.1";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "a, b"
                               << "\"a, b\"";
        QTest::newRow("quote") << "the \"best\""
                               << "\"the \"\"best\"\"\"";
        QTest::newRow("line break") << "a\r\nb"
                                    << "\"a\r\nb\"";
        // Both rules apply at once: the apostrophe goes inside the surrounding quotes, and the
        // inner quotes are still doubled.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                                 << "\"'=HYPERLINK(\"\"http://x\"\")\"";
        QTest::newRow("plus") << "+1"
                              << "'+1";
        QTest::newRow("minus") << "-1"
                               << "'-1";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::newRow("formula sign later") << "a=b"
                                            << "a=b";
    }

    void csvFields() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(app::csvField(value), expected);
    }

    // Compares the whole CSV byte for byte: the header, CRLF record ends, an empty previous_fetch
    // cell, and the escaped name written twice, because a name with no colon-and-space prefix to
    // strip is its own short name.
    void csvDocument() {
        // An old price of -1 is escaped with an apostrophe in the old column, while the text
        // column words it as varies.
        Change hostile = price(PriceKey::Input, "-1", "0.000001");
        hostile.name = QStringLiteral("=cmd|' /C calc'!A0, \"x\"\nnext");
        // The third argument is the export's now and the fourth the zone; with UTC, times are
        // written with a Z suffix.
        const QByteArray csv = app::changesAsCsv(
            {logged(hostile, "2026-08-19T10:00:00Z", nullptr),
             logged(change(Kind::Added), "2026-08-20T10:00:00Z", "2026-08-19T10:00:00Z")},
            utcTime("2026-08-20T12:00:00Z"), utc);
        const QByteArray expected =
            "seen,previous_fetch,id,name,short_name,kind,key,old,new,text\r\n"
            "2026-08-19T10:00:00Z,,anthropic/claude-opus-4.1,"
            "\"'=cmd|' /C calc'!A0, \"\"x\"\"\nnext\",\"'=cmd|' /C calc'!A0, \"\"x\"\"\nnext\","
            "price,input,'-1,0.000001,Input varies → $1.00\r\n"
            "2026-08-20T10:00:00Z,2026-08-19T10:00:00Z,anthropic/claude-opus-4.1,"
            "Anthropic: Claude Opus 4.1,Claude Opus 4.1,added,,,,Added\r\n";
        QCOMPARE(csv, expected);
    }

    // Sixty input-price changes, a day apart and each with its own model id, force the feed to
    // trim to atomLimit and keep the newest. The newest one also carries text that would break XML
    // if written raw.
    void atomIsWellFormed() {
        QList<LoggedChange> entries;
        for (int i = 0; i < 60; ++i) {
            Change c = price(PriceKey::Input, "0.000001", "0.000002");
            c.modelId = QStringLiteral("p/model-%1").arg(i);
            c.name = QStringLiteral("P: M%1").arg(i);
            // Each change is seen on 1 Aug plus i days and has its previous fetch one day earlier,
            // so i = 59 is seen on 29 Sep.
            entries.append({c, utcTime("2026-08-01T10:00:00Z").addDays(i),
                            utcTime("2026-08-01T10:00:00Z").addDays(i - 1)});
        }
        // Markup, entities, quotes, a control character and a lone surrogate in the newest.
        Change& hostile = entries.last().change;
        hostile.modelId = QStringLiteral("p/a&b<c>\"d\"");
        // QChar(0xD800) is an unpaired high surrogate and \x01 is a control character; XML 1.0
        // text allows neither.
        hostile.name = QStringLiteral("P: <b>&amp;</b> \"q\" 'a' \x01 ") + QChar(0xD800) +
                       QStringLiteral(" ✦");

        const QByteArray feed = app::changesAsAtom(entries, utcTime("2026-10-01T00:00:00Z"), utc,
                                                   QStringLiteral("https://openrouter.ai/"));
        const QString atom = QStringLiteral("http://www.w3.org/2005/Atom");
        // Walks the feed while tracking element depth: depth 1 must be feed, depth 2 holds its
        // children, and depth 3 holds each entry's children. Every element must be in the Atom
        // namespace.
        QXmlStreamReader xml(feed);
        QStringList feedChildren;
        QStringList entryIds;
        QStringList entryUpdated;
        QString firstTitle;
        QStringList children; // of the entry being read
        int depth = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                ++depth;
                QCOMPARE(xml.namespaceUri().toString(), atom);
                const QString name = xml.name().toString();
                if (depth == 1)
                    QCOMPARE(name, QStringLiteral("feed"));
                if (depth == 2)
                    feedChildren.append(name);
                if (depth == 2 && name == QLatin1String("entry"))
                    children.clear();
                if (depth == 3) {
                    children.append(name);
                    if (name == QLatin1String("id"))
                        entryIds.append(xml.readElementText());
                    else if (name == QLatin1String("updated"))
                        entryUpdated.append(xml.readElementText());
                    else if (name == QLatin1String("title") && firstTitle.isEmpty())
                        firstTitle = xml.readElementText();
                    // readElementText leaves the reader on the element's end tag, which the next
                    // readNext skips past; lowering depth here keeps the count from drifting
                    // upward.
                    if (xml.isEndElement())
                        --depth;
                }
            } else if (xml.isEndElement()) {
                // Each entry must hold exactly one of each required child.
                if (depth == 2 && xml.name() == QLatin1String("entry")) {
                    for (const char* required : {"id", "title", "updated", "content", "link"})
                        QCOMPARE(children.count(QLatin1String(required)), 1);
                }
                --depth;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        for (const char* required : {"id", "title", "updated", "author"})
            QCOMPARE(feedChildren.count(QLatin1String(required)), 1);
        // The updated times checked below run from i = 59 down to i = 10, the 50 newest changes.
        QCOMPARE(feedChildren.count(QStringLiteral("entry")), app::atomLimit);
        // Ids are distinct per entry, even though every change is the same kind with the same key.
        QCOMPARE(QSet<QString>(entryIds.cbegin(), entryIds.cend()).size(), app::atomLimit);
        // Newest first, as RFC 3339 times.
        QCOMPARE(entryUpdated.first(), QStringLiteral("2026-09-29T10:00:00Z"));
        QCOMPARE(entryUpdated.last(), QStringLiteral("2026-08-11T10:00:00Z"));
        // The title is the short name, a colon and the change line. Markup and entities come back
        // as literal text after parsing, and both the control character and the lone surrogate
        // come back as U+FFFD.
        QCOMPARE(firstTitle, QStringLiteral("<b>&amp;</b> \"q\" 'a' \uFFFD \uFFFD ✦: "
                                            "Input $1.00 → $2.00 (+100 %)"));
        // The feed's own time is that of its newest change.
        QVERIFY(feed.contains("<updated>2026-09-29T10:00:00Z</updated>\n    <author>"));
    }

    // An empty list must still give well-formed XML, here without the link argument that
    // atomIsWellFormed passes.
    void atomWithoutChanges() {
        QXmlStreamReader xml(app::changesAsAtom({}, utcTime("2026-10-01T00:00:00Z"), utc));
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }

    // JSON keys are camelCase, and a missing previous fetch, key, old or new value is a JSON null,
    // not an empty string.
    void json() {
        const QByteArray out =
            app::changesAsJson({logged(price(PriceKey::Input, "0.000003", "0.0000025"),
                                       "2026-08-19T10:00:00Z", "2026-08-16T09:00:00Z"),
                                logged(change(Kind::Added), "2026-08-20T10:00:00Z", nullptr)},
                               utcTime("2026-08-20T12:00:00Z"), utc);
        const QJsonArray list = QJsonDocument::fromJson(out).object().value(u"changes").toArray();
        QCOMPARE(list.size(), 2);
        const QJsonObject first = list.at(0).toObject();
        QCOMPARE(first.value(u"seen").toString(), QStringLiteral("2026-08-19T10:00:00Z"));
        QCOMPARE(first.value(u"previousFetch").toString(), QStringLiteral("2026-08-16T09:00:00Z"));
        QCOMPARE(first.value(u"id").toString(), QStringLiteral("anthropic/claude-opus-4.1"));
        QCOMPARE(first.value(u"shortName").toString(), QStringLiteral("Claude Opus 4.1"));
        QCOMPARE(first.value(u"kind").toString(), QStringLiteral("price"));
        QCOMPARE(first.value(u"key").toString(), QStringLiteral("input"));
        QCOMPARE(first.value(u"old").toString(), QStringLiteral("0.000003"));
        QCOMPARE(first.value(u"new").toString(), QStringLiteral("0.0000025"));
        // 3.00 to 2.50 is −16.67 %, which rounds to −17 %.
        QCOMPARE(first.value(u"text").toString(), QStringLiteral("Input $3.00 → $2.50 (−17 %)"));
        const QJsonObject second = list.at(1).toObject();
        QVERIFY(second.value(u"previousFetch").isNull());
        QVERIFY(second.value(u"key").isNull());
        QVERIFY(second.value(u"old").isNull());
        QVERIFY(second.value(u"new").isNull());
    }

    // Changes with the same seen and previous-fetch times form one group headed by that interval,
    // shown in the given zone. For example, 09:00Z and 10:00Z read 11:00 and 12:00 in Berlin
    // summer time. A blank line separates the groups.
    void textGroupsByFetch() {
        const QByteArray out = app::changesAsText(
            {logged(price(PriceKey::Input, "0.000003", "0.0000025"), "2026-08-19T10:00:00Z",
                    "2026-08-16T09:00:00Z"),
             logged(change(Kind::Context, "200000", "1000000"), "2026-08-19T10:00:00Z",
                    "2026-08-16T09:00:00Z"),
             logged(change(Kind::Removed), "2026-08-20T10:30:00Z", "2026-08-19T10:00:00Z")},
            utcTime("2026-08-20T12:00:00Z"), QTimeZone("Europe/Berlin"));
        QCOMPARE(QString::fromUtf8(out),
                 QStringLiteral("Between 2026-08-16 11:00 and 2026-08-19 12:00\n"
                                "  Claude Opus 4.1 (anthropic/claude-opus-4.1): Input $3.00 → "
                                "$2.50 (−17 %)\n"
                                "  Claude Opus 4.1 (anthropic/claude-opus-4.1): Context 200k → "
                                "1.0M\n"
                                "\n"
                                "Between 2026-08-19 12:00 and 2026-08-20 12:30\n"
                                "  Claude Opus 4.1 (anthropic/claude-opus-4.1): Removed\n"));
        // An empty log still prints one sentence rather than nothing.
        QCOMPARE(app::changesAsText({}, utcTime("2026-08-20T12:00:00Z"), utc),
                 QByteArray("No changes.\n"));
    }

    void since_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("expected"); // invalid: an error
        QTest::addColumn<QString>("error");      // a part of the message
        // Periods count back from this time, so 24h and 7d give 7 Nov and 1 Nov at 12:00Z, and 2w
        // gives 25 Oct. A bare date means midnight in the given zone. In Berlin, one hour ahead of
        // UTC after the October clock change, 1 Nov becomes 31 Oct 23:00Z.
        const QDateTime now = utcTime("2026-11-08T12:00:00Z");
        QTest::newRow("hours") << "24h" << QByteArray("UTC") << now.addDays(-1) << QString();
        QTest::newRow("days") << "7d" << QByteArray("UTC") << now.addDays(-7) << QString();
        QTest::newRow("weeks") << "2w" << QByteArray("UTC") << now.addDays(-14) << QString();
        QTest::newRow("date") << "2026-11-01" << QByteArray("UTC")
                              << utcTime("2026-11-01T00:00:00Z") << QString();
        QTest::newRow("date, local midnight") << "2026-11-01" << QByteArray("Europe/Berlin")
                                              << utcTime("2026-10-31T23:00:00Z") << QString();
        QTest::newRow("empty") << "" << QByteArray("UTC") << QDateTime() << "needs a period";
        QTest::newRow("no unit") << "7" << QByteArray("UTC") << QDateTime() << "needs a unit";
        QTest::newRow("unknown unit")
            << "7m" << QByteArray("UTC") << QDateTime() << "\"m\" is no unit";
        QTest::newRow("unit without number")
            << "d" << QByteArray("UTC") << QDateTime() << "expected a period";
        QTest::newRow("negative") << "-3d" << QByteArray("UTC") << QDateTime()
                                  << "expected a period";
        QTest::newRow("zero") << "0d" << QByteArray("UTC") << QDateTime() << "1 or more";
        QTest::newRow("blank inside")
            << "7 d" << QByteArray("UTC") << QDateTime() << "expected a period";
        // A count too large to hold is rejected with its own message.
        QTest::newRow("too long") << "99999999999999999999w" << QByteArray("UTC") << QDateTime()
                                  << "too long";
        QTest::newRow("month 13") << "2026-13-01" << QByteArray("UTC") << QDateTime()
                                  << "no such date";
        QTest::newRow("30 February")
            << "2026-02-30" << QByteArray("UTC") << QDateTime() << "no such date";
        // The message quotes the option and the text it was given.
        QTest::newRow("word") << "yesterday" << QByteArray("UTC") << QDateTime()
                              << "--since \"yesterday\": expected a period";
    }

    void since() {
        QFETCH(QString, text);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, expected);
        QFETCH(QString, error);
        const auto parsed = app::parseSince(text, utcTime("2026-11-08T12:00:00Z"), QTimeZone(zone));
        if (expected.isValid()) {
            QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
            QCOMPARE(parsed.value(), expected);
        } else {
            QVERIFY(!parsed.ok());
            QVERIFY2(parsed.error().contains(error), qPrintable(parsed.error()));
        }
    }

    // The cutoff is inclusive: a change seen exactly at it is kept, and one seen a second earlier
    // is dropped.
    void seenSinceKeepsTheCutoff() {
        const QList<LoggedChange> all{
            logged(change(Kind::Added), "2026-11-01T09:59:59Z", nullptr),
            logged(change(Kind::Removed), "2026-11-01T10:00:00Z", nullptr),
        };
        const QList<LoggedChange> kept = app::seenSince(all, utcTime("2026-11-01T10:00:00Z"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().change.kind, Kind::Removed);
    }

    // An unknown name gives an empty result that tests false.
    void formatNames() {
        QCOMPARE(app::changeFormatNamed(QStringLiteral("csv")), app::ChangeFormat::csv);
        QCOMPARE(app::changeFormatNamed(QStringLiteral("atom")), app::ChangeFormat::atom);
        QVERIFY(!app::changeFormatNamed(QStringLiteral("xml")));
    }
};

PRICELARK_TEST_MAIN(TestChangeExport)
#include "tst_changeexport.moc"
