#include "catalogue/wire/CatalogueWireFast.h"

#include "catalogue/wire/CatalogueWirePricing.h"

#include <QJsonArray>
#include <QJsonObject>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace catalogue::detail {

namespace {

namespace dom = simdjson::dom;
using Type = dom::element_type;

// QJsonDocument refuses nesting of 1024 levels; stay well clear of where the two parsers'
// counts could differ and let it judge anything deep.
constexpr int maxDepth = 512;

// Views of an element whose type was checked. Copies: the accessors return a reference into a
// temporary result, which must not be iterated over directly.
dom::array arrayOf(const dom::element& e) {
    return e.get_array().value_unsafe();
}
dom::object objectOf(const dom::element& e) {
    return e.get_object().value_unsafe();
}

// simdjson is the stricter parser nearly everywhere (byte order marks, raw control characters
// and lone surrogates in strings, "1." and ".5" are all errors there, so those documents go to
// QJsonDocument). Two things it accepts that QJsonDocument does not: a number so small that it
// rounds to zero (1e-400), and deeper nesting. Any double that reads as zero, anywhere in the
// document, therefore leaves the decision to QJsonDocument; a literal 0.0 is rare enough.
bool readsTheSame(const dom::element& e, int depth) {
    switch (e.type()) {
    case Type::ARRAY: {
        if (depth >= maxDepth)
            return false;
        const dom::array array = arrayOf(e);
        for (const dom::element child : array)
            if (!readsTheSame(child, depth + 1))
                return false;
        return true;
    }
    case Type::OBJECT: {
        if (depth >= maxDepth)
            return false;
        const dom::object object = objectOf(e);
        for (const dom::key_value_pair field : object)
            if (!readsTheSame(field.value, depth + 1))
                return false;
        return true;
    }
    case Type::DOUBLE:
        return e.get_double().value_unsafe() != 0.0;
    default:
        return true;
    }
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The listed keys of one object. A key that occurs twice counts with its last value, as in
// QJsonDocument; an unlisted key is ignored.
template <size_t N> class Fields {
public:
    Fields(const dom::object& object, const std::array<std::string_view, N>& names) {
        for (const dom::key_value_pair field : object) {
            for (size_t i = 0; i < N; ++i) {
                if (field.key == names[i]) {
                    m_values[i] = field.value;
                    m_present[i] = true;
                }
            }
        }
    }
    // Absent when the key is missing or null, as the decoder's optional fields read.
    const dom::element* get(size_t i) const {
        if (!m_present[i] || m_values[i].type() == Type::NULL_VALUE)
            return nullptr;
        return &m_values[i];
    }

private:
    std::array<dom::element, N> m_values{};
    std::array<bool, N> m_present{};
};

bool readString(const dom::element* e, QString& out) {
    if (!e || e->type() != Type::STRING)
        return false;
    out = toQString(e->get_string().value_unsafe());
    return true;
}

bool readOptionalString(const dom::element* e, std::optional<QString>& out) {
    if (!e)
        return true;
    if (e->type() != Type::STRING)
        return false;
    out = toQString(e->get_string().value_unsafe());
    return true;
}

// An integral number within the signed 64-bit range, as platform::JsonReader::asInteger reads
// QJsonDocument's numbers.
bool readOptionalInteger(const dom::element* e, std::optional<qint64>& out) {
    if (!e)
        return true;
    switch (e->type()) {
    case Type::INT64:
        out = e->get_int64().value_unsafe();
        return true;
    case Type::DOUBLE: {
        const double d = e->get_double().value_unsafe();
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return false;
        out = qint64(d);
        return true;
    }
    default: // UINT64 holds only values beyond the signed range
        return false;
    }
}

bool readOptionalNumber(const dom::element* e, std::optional<double>& out) {
    if (!e)
        return true;
    switch (e->type()) {
    case Type::INT64:
        out = double(e->get_int64().value_unsafe());
        return true;
    case Type::UINT64:
        out = double(e->get_uint64().value_unsafe());
        return true;
    case Type::DOUBLE:
        out = e->get_double().value_unsafe();
        return true;
    default:
        return false;
    }
}

// The element as QJsonDocument would have read it. Integers that fit 64 bits stay integers,
// as there; larger ones become the nearest double, as there.
QJsonValue toJsonValue(const dom::element& e) {
    switch (e.type()) {
    case Type::ARRAY: {
        QJsonArray array;
        for (const dom::element child : arrayOf(e))
            array.append(toJsonValue(child));
        return array;
    }
    case Type::OBJECT: {
        QJsonObject object;
        for (const dom::key_value_pair field : objectOf(e))
            object.insert(toQString(field.key), toJsonValue(field.value));
        return object;
    }
    case Type::INT64:
        return QJsonValue(qint64(e.get_int64().value_unsafe()));
    case Type::UINT64:
        return QJsonValue(double(e.get_uint64().value_unsafe()));
    case Type::DOUBLE:
        return QJsonValue(e.get_double().value_unsafe());
    case Type::STRING:
        return QJsonValue(toQString(e.get_string().value_unsafe()));
    case Type::BOOL:
        return QJsonValue(e.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

// The pricing object through the QJsonDocument decoder's own reader: for the shapes that
// readPricing leaves to it, whose lenient reading is too detailed to keep twice.
bool readPricingAsQt(const dom::element& e, const QString& path, ORPricing& out) {
    platform::JsonReader reader;
    return decodePricing(reader, toJsonValue(e).toObject(), path, out);
}

// The common shapes directly: every price a string or null, no key twice. Only the override
// list goes through the shared reader.
bool readPricing(const dom::element* e, qsizetype index, std::optional<ORPricing>& out) {
    if (!e)
        return true;
    if (e->type() != Type::OBJECT)
        return false;
    const auto path = [index] { return QStringLiteral("data[%1].pricing").arg(index); };
    const dom::object object = objectOf(*e);
    ORPricing pricing;
    std::optional<dom::element> overrides;
    std::array<std::string_view, 32> seen;
    size_t count = 0;
    bool common = true;
    for (const dom::key_value_pair field : object) {
        if (count == seen.size() ||
            std::find(seen.begin(), seen.begin() + count, field.key) != seen.begin() + count) {
            common = false;
            break;
        }
        seen[count++] = field.key;
        const Type type = field.value.type();
        const QLatin1String key(field.key.data(), qsizetype(field.key.size()));
        if (key == QLatin1String("overrides")) {
            overrides = field.value;
        } else if (const auto member = priceMember(key)) {
            if (type == Type::STRING)
                pricing.*member = toQString(field.value.get_string().value_unsafe());
            else if (type != Type::NULL_VALUE)
                common = false;
        } else if (type == Type::STRING &&
                   isOtherCharge(toQString(field.value.get_string().value_unsafe()))) {
            pricing.otherCharges = true;
        }
    }
    if (!common) {
        pricing = ORPricing();
        if (!readPricingAsQt(*e, path(), pricing))
            return false;
    } else if (overrides) {
        pricing.overrides = decodeOverrides(toJsonValue(*overrides),
                                            path() + QStringLiteral(".overrides"), pricing.ignored);
    }
    out = std::move(pricing);
    return true;
}

bool readEntry(const dom::element& e, qsizetype index, ORModel& m) {
    if (e.type() != Type::OBJECT)
        return false;
    static constexpr std::array<std::string_view, 7> names{
        "id", "name", "context_length", "created", "description", "pricing", "expiration_date"};
    const Fields<7> fields(objectOf(e), names);
    if (!(readString(fields.get(0), m.id) && readString(fields.get(1), m.name) &&
          readOptionalInteger(fields.get(2), m.contextLength) &&
          readOptionalNumber(fields.get(3), m.created) &&
          readOptionalString(fields.get(4), m.description) &&
          readPricing(fields.get(5), index, m.pricing)))
        return false;
    // Lenient: anything but a string is absent.
    if (const dom::element* expiration = fields.get(6);
        expiration && expiration->type() == Type::STRING)
        m.expirationDate = toQString(expiration->get_string().value_unsafe());
    return true;
}

} // namespace

std::optional<QList<ORModel>> decodeCatalogueFast(const QByteArray& json) {
    // A parser per call: its buffers are sized to the document and would otherwise stay
    // allocated for the life of the tray.
    dom::parser parser;
    dom::element root;
    if (parser.parse(json.constData(), size_t(json.size())).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    if (root.type() != Type::OBJECT || !readsTheSame(root, 0))
        return std::nullopt;

    static constexpr std::array<std::string_view, 1> rootNames{"data"};
    const Fields<1> top(objectOf(root), rootNames);
    const dom::element* data = top.get(0);
    if (!data || data->type() != Type::ARRAY)
        return std::nullopt;

    const dom::array entries = arrayOf(*data);
    QList<ORModel> models;
    models.reserve(qsizetype(entries.size()));
    for (const dom::element entry : entries) {
        ORModel m;
        if (!readEntry(entry, models.size(), m))
            return std::nullopt;
        models.append(std::move(m));
    }
    return models;
}

} // namespace catalogue::detail
