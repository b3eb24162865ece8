#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the popover's list remembers of each model's row while the row itself comes and goes.
// The list builds rows only around what is on screen and drops them when they scroll away,
// are filtered out or are sorted far down; the score bar's one-time fill and the "Copy ID"
// confirmation belong to the model, so they are kept here by model id.
class RowMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Models whose "Copy ID" chip shows its confirmation.
    Q_PROPERTY(QStringList copiedIds READ copiedIds NOTIFY copiedIdsChanged)
    // How long a confirmation lasts after the press that started it.
    Q_PROPERTY(int copyConfirmationMs MEMBER m_confirmationMs NOTIFY copyConfirmationMsChanged)

public:
    static constexpr int defaultConfirmationMs = 1400;

    explicit RowMemory(QObject* parent = nullptr);

    // The fill the model's score bar was given when its row first appeared; -1 before that.
    Q_INVOKABLE double barFill(const QString& id) const;
    Q_INVOKABLE void rememberBarFill(const QString& id, double fill);

    // Shows the model's confirmation. Each press ends it copyConfirmationMs later, also when a
    // later press came in between: the earlier reset is not put off.
    Q_INVOKABLE void confirmCopy(const QString& id);
    QStringList copiedIds() const { return m_copied.values(); }

signals:
    void copiedIdsChanged();
    void copyConfirmationMsChanged();

private:
    QHash<QString, double> m_fills;
    QSet<QString> m_copied;
    int m_confirmationMs = defaultConfirmationMs;
};
