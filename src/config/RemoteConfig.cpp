/*
 * Decodes and encodes the remote configuration document. decodeRemoteConfig parses the bytes,
 * requires a top-level object, then walks it with one JsonReader through decodeDocument and its
 * helpers; each helper chains its reads with &&, so decoding stops at the first field that fails
 * and the reader holds that field's reason, which becomes the returned message. encodeRemoteConfig
 * writes the same fields back in a fixed key order through OrderedWriter and leaves out any
 * optional value that is absent. builtIn() supplies the document used before any cache or fetch.
 */
#include "config/RemoteConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using platform::jsonPath;
using platform::JsonReader;

namespace {

// Any element that is not a string fails the whole document, with a path built from the tags path
// and that element's index; tags appended before it are discarded along with the result.
bool decodeTags(JsonReader& r, const QJsonObject& o, const QString& path, QStringList& out) {
    QJsonArray tags;
    if (!r.array(o, QStringLiteral("tags"), path, tags))
        return false;
    const QString tagsPath = jsonPath(path, QStringLiteral("tags"));
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (!tags.at(i).isString())
            return r.fail(jsonPath(tagsPath, i), QStringLiteral("a string"));
        out.append(tags.at(i).toString());
    }
    return true;
}

// A curated entry that is not an object fails at its own path. Fields are read in the order
// written, and the first failure stops the rest.
bool decodeCurated(JsonReader& r, const QJsonValue& v, const QString& path, CuratedModel& m) {
    if (!v.isObject())
        return r.fail(path, QStringLiteral("an object"));
    const QJsonObject o = v.toObject();
    return r.string(o, QStringLiteral("id"), path, m.id) &&
           r.string(o, QStringLiteral("tier"), path, m.tier) &&
           r.integer(o, QStringLiteral("score"), path, m.score) &&
           r.integer(o, QStringLiteral("speed"), path, m.speed) && decodeTags(r, o, path, m.tags) &&
           r.optionalInteger(o, QStringLiteral("usage_rank"), path, m.usageRank) &&
           r.optionalInteger(o, QStringLiteral("usage_trend_7d"), path, m.usageTrend7d);
}

bool decodeBanner(JsonReader& r, const QJsonObject& o, const QString& path, Banner& b) {
    return r.string(o, QStringLiteral("title"), path, b.title) &&
           r.string(o, QStringLiteral("body"), path, b.body) &&
           r.boolean(o, QStringLiteral("dismissable"), path, b.dismissable) &&
           r.optionalString(o, QStringLiteral("cta_label"), path, b.ctaLabel) &&
           r.optionalString(o, QStringLiteral("cta_url"), path, b.ctaUrl);
}

bool decodeFlags(JsonReader& r, const QJsonObject& o, const QString& path, FeatureFlags& f) {
    return r.boolean(o, QStringLiteral("showRecentlyAdded"), path, f.showRecentlyAdded) &&
           r.boolean(o, QStringLiteral("showBanner"), path, f.showBanner) &&
           r.boolean(o, QStringLiteral("enablePriceHistory"), path, f.enablePriceHistory);
}

bool decodeDocument(JsonReader& r, const QJsonObject& o, RemoteConfig& c) {
    // The top level has an empty path; nested objects are given their key (banner, feature_flags,
    // curated_models with an index) as the path for their messages.
    const QString root;
    if (!r.integer(o, QStringLiteral("version"), root, c.version))
        return false;

    std::optional<QJsonObject> banner;
    if (!r.optionalObject(o, QStringLiteral("banner"), root, banner))
        return false;
    // An absent banner leaves c.banner unset; a present one must decode completely or the whole
    // document fails.
    if (banner) {
        Banner b;
        if (!decodeBanner(r, *banner, QStringLiteral("banner"), b))
            return false;
        c.banner = b;
    }

    QJsonArray curated;
    if (!r.array(o, QStringLiteral("curated_models"), root, curated))
        return false;
    // One bad curated entry fails the whole document rather than being skipped.
    for (qsizetype i = 0; i < curated.size(); ++i) {
        CuratedModel m;
        if (!decodeCurated(r, curated.at(i), jsonPath(QStringLiteral("curated_models"), i), m))
            return false;
        c.curatedModels.append(std::move(m));
    }

    QJsonObject flags;
    return r.optionalString(o, QStringLiteral("updated_at"), root, c.updatedAt) &&
           r.optionalString(o, QStringLiteral("min_app_version"), root, c.minAppVersion) &&
           r.object(o, QStringLiteral("feature_flags"), root, flags) &&
           decodeFlags(r, flags, QStringLiteral("feature_flags"), c.featureFlags) &&
           r.string(o, QStringLiteral("default_filter"), root, c.defaultFilter) &&
           r.string(o, QStringLiteral("default_sort"), root, c.defaultSort) &&
           r.integer(o, QStringLiteral("refresh_interval_minutes"), root, c.refreshIntervalMinutes);
}

} // namespace

platform::Decoded<RemoteConfig> decodeRemoteConfig(const QByteArray& json) {
    QString why;
    // Three distinct messages: unparseable bytes, a parsed value that is not an object, and an
    // object whose fields fail, the last carrying the reader's reason.
    const auto parsed = platform::parseJson(json, why);
    if (!parsed)
        return platform::Decoded<RemoteConfig>::failure(
            QStringLiteral("The configuration is %1.").arg(why));
    if (!parsed->isObject())
        return platform::Decoded<RemoteConfig>::failure(
            QStringLiteral("The configuration is not a JSON object."));
    JsonReader reader;
    RemoteConfig config;
    if (!decodeDocument(reader, parsed->toObject(), config))
        return platform::Decoded<RemoteConfig>::failure(
            QStringLiteral("The configuration is invalid: %1.").arg(reader.error));
    return config;
}

namespace {

// QJsonObject sorts its keys, so the documented key order is kept by writing the text by hand
// around QJsonDocument-encoded values.
class OrderedWriter {
public:
    // Key names are plain ASCII literals of this file, so they need no escaping.
    void key(const char* name, const QJsonValue& value) { raw(name, encode(value)); }
    // Writes the already-encoded bytes unchanged, so nested objects and arrays built by hand keep
    // their own key order.
    void raw(const char* name, const QByteArray& encoded) {
        separator();
        m_out += '"';
        m_out += name;
        m_out += "\":";
        m_out += encoded;
    }
    // A writer with no keys yields {}.
    QByteArray finish() { return "{" + m_out + "}"; }

    // A value is wrapped in a one-element array for encoding, then the first and last bytes are
    // dropped; for example 30 is encoded as [30] and comes back as 30.
    static QByteArray encode(const QJsonValue& value) {
        return platform::toStoredJson(QJsonDocument(QJsonArray{value})).mid(1).chopped(1);
    }

private:
    // A comma goes before every key except the first.
    void separator() {
        if (!m_out.isEmpty())
            m_out += ',';
    }
    QByteArray m_out;
};

// An absent text gives a null value; every caller here checks first, so the output never holds
// null.
QJsonValue optionalValue(const std::optional<QString>& s) {
    return s ? QJsonValue(*s) : QJsonValue();
}

QByteArray encodeCurated(const CuratedModel& m) {
    OrderedWriter w;
    w.key("id", m.id);
    w.key("tier", m.tier);
    w.key("score", m.score);
    w.key("speed", m.speed);
    w.key("tags", QJsonArray::fromStringList(m.tags));
    // The usage fields are left out when absent, which matches their optional reads on decode.
    if (m.usageRank)
        w.key("usage_rank", *m.usageRank);
    if (m.usageTrend7d)
        w.key("usage_trend_7d", *m.usageTrend7d);
    return w.finish();
}

} // namespace

QByteArray encodeRemoteConfig(const RemoteConfig& c) {
    OrderedWriter w;
    w.key("version", c.version);
    if (c.banner) {
        OrderedWriter b;
        b.key("title", c.banner->title);
        b.key("body", c.banner->body);
        b.key("dismissable", c.banner->dismissable);
        if (c.banner->ctaLabel)
            b.key("cta_label", optionalValue(c.banner->ctaLabel));
        if (c.banner->ctaUrl)
            b.key("cta_url", optionalValue(c.banner->ctaUrl));
        w.raw("banner", b.finish());
    }
    // The array is assembled by hand so that each model's keys keep their order inside it.
    QByteArray curated = "[";
    for (qsizetype i = 0; i < c.curatedModels.size(); ++i) {
        if (i > 0)
            curated += ',';
        curated += encodeCurated(c.curatedModels.at(i));
    }
    curated += ']';
    w.raw("curated_models", curated);
    if (c.updatedAt)
        w.key("updated_at", optionalValue(c.updatedAt));
    if (c.minAppVersion)
        w.key("min_app_version", optionalValue(c.minAppVersion));
    // Feature flags are always written, since decodeFlags requires all three.
    OrderedWriter f;
    f.key("showRecentlyAdded", c.featureFlags.showRecentlyAdded);
    f.key("showBanner", c.featureFlags.showBanner);
    f.key("enablePriceHistory", c.featureFlags.enablePriceHistory);
    w.raw("feature_flags", f.finish());
    w.key("default_filter", c.defaultFilter);
    w.key("default_sort", c.defaultSort);
    w.key("refresh_interval_minutes", c.refreshIntervalMinutes);
    return w.finish();
}

// Built once, on the first call, and shared afterwards; ConfigStore starts from it until a cache
// or fetch replaces it.
const RemoteConfig& RemoteConfig::builtIn() {
    static const RemoteConfig config = [] {
        RemoteConfig c;
        c.version = 1;
        c.featureFlags = FeatureFlags{true, false, false};
        c.defaultFilter = QStringLiteral("top10");
        c.defaultSort = QStringLiteral("score");
        c.refreshIntervalMinutes = 30;
        // Turns Latin-1 literals into a CuratedModel, so every built-in entry sets both its usage
        // rank and its seven-day trend.
        const auto m = [](const char* id, const char* tier, qint64 score, qint64 speed,
                          std::initializer_list<const char*> tags, qint64 rank, qint64 trend) {
            QStringList tagList;
            for (const char* t : tags)
                tagList.append(QString::fromLatin1(t));
            return CuratedModel{QString::fromLatin1(id),
                                QString::fromLatin1(tier),
                                score,
                                speed,
                                tagList,
                                rank,
                                trend};
        };
        c.curatedModels = {
            m("anthropic/claude-opus-4.1", "frontier", 73, 78,
              {"reasoning", "coding", "agentic", "vision"}, 6, -2),
            m("anthropic/claude-sonnet-4.5", "frontier", 70, 95,
              {"coding", "reasoning", "agentic", "vision", "long-context"}, 1, 0),
            m("anthropic/claude-haiku-4.5", "fast", 58, 165, {"coding", "vision", "cheap", "fast"},
              3, 2),
            m("openai/gpt-5", "frontier", 75, 96, {"reasoning", "coding", "vision"}, 2, 1),
            m("openai/gpt-5-mini", "fast", 64, 140, {"coding", "vision", "cheap"}, 5, 0),
            m("openai/o3", "frontier", 71, 55, {"reasoning", "coding", "math"}, 12, -1),
            m("openai/gpt-4o", "frontier", 50, 120, {"vision", "coding"}, 8, -3),
            m("google/gemini-2.5-pro", "frontier", 70, 145,
              {"reasoning", "coding", "vision", "long-context"}, 7, 0),
            m("google/gemini-2.5-flash", "fast", 60, 250,
              {"vision", "long-context", "cheap", "fast"}, 4, -1),
            m("x-ai/grok-4", "frontier", 68, 75, {"reasoning", "coding", "realtime"}, 9, 5),
            m("deepseek/deepseek-r1", "frontier", 60, 25, {"reasoning", "coding", "open", "cheap"},
              10, 1),
            m("deepseek/deepseek-chat", "fast", 53, 60, {"coding", "cheap", "open"}, 14, 0),
            m("meta-llama/llama-3.3-70b-instruct", "open", 41, 110, {"coding", "open"}, 18, -2),
            m("mistralai/mistral-large", "frontier", 47, 60, {"coding", "reasoning"}, 22, 0),
            m("qwen/qwen-2.5-72b-instruct", "open", 45, 80, {"coding", "open", "multilingual"}, 25,
              3),
        };
        return c;
    }();
    return config;
}
