#pragma once

#include "platform/core/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The maker's configuration document: editorial data the public catalogue lacks (the curated
// model list with tier, score, speed, tags and usage), plus fields that are decoded and kept
// but acted on nowhere yet (banner, feature flags, default filter and sort, refresh interval).

struct CuratedModel {
    QString id;
    QString tier;
    qint64 score = 0;
    qint64 speed = 0;
    QStringList tags;
    std::optional<qint64> usageRank;
    std::optional<qint64> usageTrend7d;

    friend bool operator==(const CuratedModel&, const CuratedModel&) = default;
};

struct Banner {
    QString title;
    QString body;
    std::optional<QString> ctaLabel;
    std::optional<QString> ctaUrl;
    bool dismissable = false;

    friend bool operator==(const Banner&, const Banner&) = default;
};

struct FeatureFlags {
    bool showRecentlyAdded = false;
    bool showBanner = false;
    bool enablePriceHistory = false;

    friend bool operator==(const FeatureFlags&, const FeatureFlags&) = default;
};

struct RemoteConfig {
    qint64 version = 0;
    std::optional<QString> updatedAt;
    std::optional<QString> minAppVersion;
    FeatureFlags featureFlags;
    std::optional<Banner> banner;
    QString defaultFilter;
    QString defaultSort;
    qint64 refreshIntervalMinutes = 0;
    QList<CuratedModel> curatedModels;

    friend bool operator==(const RemoteConfig&, const RemoteConfig&) = default;

    // The copy that ships with the app, used whole when nothing fetched or cached decodes.
    static const RemoteConfig& builtIn();
};

// Strict, all-or-nothing decoding: a missing required key or a value of the wrong JSON type
// anywhere rejects the whole document. Unknown keys are ignored.
platform::Decoded<RemoteConfig> decodeRemoteConfig(const QByteArray& json);

// Compact JSON with the keys in the document's own order; absent optionals are left out.
QByteArray encodeRemoteConfig(const RemoteConfig& config);
