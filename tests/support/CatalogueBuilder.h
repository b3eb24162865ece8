/*
 * Accumulates catalogue entries through chained add() calls, then json() writes them as one
 * compact document whose "data" array keeps the entries in the order they were added.
 */
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

// Builds small catalogue documents for tests.
class CatalogueBuilder {
public:
    // An empty name becomes "P: " plus the id, so add("x/y") is named "P: x/y". The prompt and
    // completion prices stay JSON strings as passed.
    CatalogueBuilder& add(const QString& id, const QString& name = {},
                          std::optional<double> created = std::nullopt,
                          const QString& prompt = QStringLiteral("0.000001"),
                          const QString& completion = QStringLiteral("0.000002")) {
        QJsonObject entry{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("P: ") + id : name},
            {QStringLiteral("pricing"), QJsonObject{{QStringLiteral("prompt"), prompt},
                                                    {QStringLiteral("completion"), completion}}}};
        // "created" is written only when a value is given, so an entry without it lacks the key
        // rather than holding null.
        if (created)
            entry.insert(QStringLiteral("created"), *created);
        m_data.append(entry);
        return *this;
    }

    QByteArray json() const {
        return QJsonDocument(QJsonObject{{QStringLiteral("data"), m_data}})
            .toJson(QJsonDocument::Compact);
    }

private:
    QJsonArray m_data;
};
