/*
 * Turns the catalogue's JSON into ORModel records and price texts into doubles. decodeCatalogue
 * asks the fast decoder first; when that declines, decodeCatalogueWithQt reads the document,
 * checks the root object and its `data` array, then reads each entry through decodeEntry. A shared
 * JsonReader keeps the error text of the first failure with its path. Pricing notes are logged
 * only once a decode has succeeded.
 */
#include "catalogue/wire/CatalogueWire.h"

#include "catalogue/wire/CatalogueWireFast.h"
#include "catalogue/wire/CatalogueWirePricing.h"
#include "platform/core/Logging.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

using platform::jsonPath;
using platform::JsonReader;

namespace {

// The checks short-circuit, so the reported error is the first key that fails, in this order. A
// missing `id` or `name` fails, while absent optionals pass.
bool decodeEntry(JsonReader& r, const QJsonValue& v, const QString& path, ORModel& m) {
    if (!v.isObject())
        return r.fail(path, QStringLiteral("an object"));
    const QJsonObject o = v.toObject();
    std::optional<QJsonObject> pricing;
    if (!(r.string(o, QStringLiteral("id"), path, m.id) &&
          r.string(o, QStringLiteral("name"), path, m.name) &&
          r.optionalInteger(o, QStringLiteral("context_length"), path, m.contextLength) &&
          r.optionalNumber(o, QStringLiteral("created"), path, m.created) &&
          r.optionalString(o, QStringLiteral("description"), path, m.description) &&
          r.optionalObject(o, QStringLiteral("pricing"), path, pricing)))
        return false;
    if (pricing) {
        ORPricing p;
        // A false here rejects this entry, and with it the whole document. The path passed down
        // reads like "data[3].pricing".
        if (!catalogue::detail::decodePricing(r, *pricing,
                                              jsonPath(path, QStringLiteral("pricing")), p))
            return false;
        m.pricing = std::move(p);
    }
    // Read leniently: a number or object here is simply absent and never fails the entry.
    if (const QJsonValue expiration = o.value(QStringLiteral("expiration_date"));
        expiration.isString())
        m.expirationDate = expiration.toString();
    return true;
}

void logIgnored(const QList<ORModel>& models) {
    for (const ORModel& m : models) {
        if (!m.pricing)
            continue;
        for (const QString& note : m.pricing->ignored)
            qCDebug(lcCatalogue).noquote() << QStringLiteral("Ignored %1 (%2)").arg(note, m.id);
    }
}

} // namespace

platform::Decoded<QList<ORModel>> decodeCatalogue(const QByteArray& json) {
    // The fast decoder answers nullopt for anything it does not decide, including every error. The
    // Qt reader then decides, and its wording becomes the message.
    auto decoded = [&]() -> platform::Decoded<QList<ORModel>> {
        if (auto models = catalogue::detail::decodeCatalogueFast(json))
            return std::move(*models);
        return decodeCatalogueWithQt(json);
    }();
    if (decoded)
        logIgnored(decoded.value());
    return decoded;
}

platform::Decoded<QList<ORModel>> decodeCatalogueWithQt(const QByteArray& json) {
    using Result = platform::Decoded<QList<ORModel>>;
    QString why;
    const auto parsed = platform::parseJson(json, why);
    if (!parsed)
        return Result::failure(QStringLiteral("The catalogue is %1.").arg(why));
    if (!parsed->isObject())
        return Result::failure(QStringLiteral("The catalogue is not a JSON object."));

    JsonReader reader;
    QJsonArray data;
    if (!reader.array(parsed->toObject(), QStringLiteral("data"), QString(), data))
        return Result::failure(QStringLiteral("The catalogue is invalid: %1.").arg(reader.error));

    QList<ORModel> models;
    models.reserve(data.size());
    // The first bad entry fails the document; entries already read are dropped with `models`.
    for (qsizetype i = 0; i < data.size(); ++i) {
        ORModel m;
        if (!decodeEntry(reader, data.at(i), jsonPath(QStringLiteral("data"), i), m))
            return Result::failure(
                QStringLiteral("The catalogue is invalid: %1.").arg(reader.error));
        models.append(std::move(m));
    }
    return models;
}

double pricePerMillion(const std::optional<QString>& text) {
    // For example, "0.0000025" shifted by 6 gives 2.5. Absent or unreadable text both give 0.
    return text ? shiftedDecimal(*text, 6).value_or(0) : 0;
}

std::optional<double> shiftedDecimal(const QString& text, int decimalShift) {
    // The text's own grammar is checked here; std::from_chars then reads the mantissa with
    // the shifted exponent and rounds once, to the double nearest the decimal value.
    const QByteArray bytes = text.toUtf8();
    const auto digit = [&](qsizetype i) {
        return i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9';
    };
    qsizetype i = 0;
    if (i < bytes.size() && bytes[i] == '-')
        ++i;
    // `digits` counts both sides of the point, so "5." and ".5" pass but "." and "-" alone fail.
    qsizetype digits = 0;
    for (; digit(i); ++i)
        ++digits;
    if (i < bytes.size() && bytes[i] == '.')
        for (++i; digit(i); ++i)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    const qsizetype mantissaEnd = i;
    qint64 exponent = 0;
    // For example, "1.5e-7" with shift 6 keeps the mantissa "1.5" and exponent -7, builds "1.5e-1"
    // and reads 0.15.
    if (i < bytes.size() && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        const bool negative = i < bytes.size() && bytes[i] == '-';
        if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+'))
            ++i;
        if (!digit(i))
            return std::nullopt;
        // Far beyond the double range either way; the cap only keeps the sum in range.
        for (; digit(i); ++i)
            exponent = std::min<qint64>(exponent * 10 + (bytes[i] - '0'), 1'000'000);
        if (negative)
            exponent = -exponent;
    }
    // Any trailing byte, such as a blank or a second point, rejects the text.
    if (i != bytes.size())
        return std::nullopt;

    const QByteArray shifted =
        bytes.left(mantissaEnd) + 'e' + QByteArray::number(exponent + decimalShift);
    double value = 0;
    const char* end = shifted.constData() + shifted.size();
    const auto [ptr, ec] =
        std::from_chars(shifted.constData(), end, value, std::chars_format::general);
    // Values that overflow or underflow the double range fail here.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    // "-0" reads as -0.0, which compares equal to 0, so it comes back as +0.0.
    return value == 0 ? 0.0 : value;
}
