/*
 * Serves the app's flat tray menu over D-Bus as com.canonical.dbusmenu. The adaptor answers each
 * call from the host by asking the exporter, and the exporter rebuilds its entries from the menu
 * provider. currentNodes gives every entry a lasting integer id through m_ids. serve compares the
 * result with what it last served and bumps the revision when they differ, and refreshEntries
 * announces that revision with LayoutUpdated. Item 0 is the root and every entry is its direct
 * child; a click reaches triggered on a later event-loop turn.
 */
#include "platform/panel/DBusMenuExporter.h"

#include "platform/core/Logging.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QTimer>

namespace platform {

namespace {

// Filled with the id asked about, and sent back to the caller as an InvalidArgs error.
const QString unknownIdMessage = QStringLiteral("No menu item with id %1");

// Only the id, title, shortcut and separator flag count, since entryProperties publishes nothing
// else; serve bumps the revision only when one of these differs.
bool sameEntry(const MenuEntry& a, const MenuEntry& b) {
    return a.id == b.id && a.title == b.title && a.shortcut == b.shortcut &&
           a.separator == b.separator;
}

// Spells a key the way X keysym names do, which is what dbusmenu shortcuts carry: letters in lower
// case, so Qt::Key_A gives "a", and keys not listed fall back to Qt's portable text.
QString keyName(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    // Qt's F-key codes run in order, so Qt::Key_F12 gives 12 - 1 + 1 and becomes "F12".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Comma:
        return QStringLiteral("comma");
    case Qt::Key_Period:
        return QStringLiteral("period");
    case Qt::Key_Minus:
        return QStringLiteral("minus");
    case Qt::Key_Plus:
        return QStringLiteral("plus");
    case Qt::Key_Equal:
        return QStringLiteral("equal");
    case Qt::Key_Slash:
        return QStringLiteral("slash");
    case Qt::Key_Backslash:
        return QStringLiteral("backslash");
    case Qt::Key_Semicolon:
        return QStringLiteral("semicolon");
    case Qt::Key_Apostrophe:
        return QStringLiteral("apostrophe");
    case Qt::Key_BracketLeft:
        return QStringLiteral("bracketleft");
    case Qt::Key_BracketRight:
        return QStringLiteral("bracketright");
    case Qt::Key_QuoteLeft:
        return QStringLiteral("grave");
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("BackSpace");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Enter:
        return QStringLiteral("KP_Enter");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageUp:
        return QStringLiteral("Page_Up");
    case Qt::Key_PageDown:
        return QStringLiteral("Page_Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    default:
        return QKeySequence(key).toString(QKeySequence::PortableText);
    }
}

// An empty name list means every property, as the protocol uses it; names the item lacks are
// skipped rather than refused.
QVariantMap filtered(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    QVariantMap out;
    for (const QString& name : names) {
        const auto it = properties.constFind(name);
        if (it != properties.constEnd())
            out.insert(name, it.value());
    }
    return out;
}

// The root only declares that its children open as a submenu.
QVariantMap rootProperties() {
    return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
}

QVariantMap entryProperties(const MenuEntry& entry) {
    // A separator carries only its type and visibility: no label, and nothing to click.
    if (entry.separator)
        return {{QStringLiteral("type"), QStringLiteral("separator")},
                {QStringLiteral("visible"), true}};
    // Enabled and visible are the protocol's defaults; they are sent anyway because some
    // hosts treat a missing value as false.
    QVariantMap properties{{QStringLiteral("label"), dbusMenuLabel(entry.title)},
                           {QStringLiteral("enabled"), true},
                           {QStringLiteral("visible"), true}};
    // An entry without a shortcut sends no "shortcut" key at all, rather than an empty list.
    if (!entry.shortcut.isEmpty())
        properties.insert(QStringLiteral("shortcut"),
                          QVariant::fromValue(dbusMenuShortcut(entry.shortcut)));
    return properties;
}

} // namespace

// Each combination in the sequence becomes one list: modifier names in the fixed order Control,
// Alt, Shift, Super, then the key. Ctrl+Shift+Q gives [["Control","Shift","q"]], and a sequence of
// two chords gives two inner lists.
DBusMenuShortcut dbusMenuShortcut(const QKeySequence& sequence) {
    DBusMenuShortcut shortcut;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        QStringList press;
        if (modifiers & Qt::ControlModifier)
            press << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier)
            press << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier)
            press << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier)
            press << QStringLiteral("Super");
        press << keyName(combination.key());
        shortcut.append(press);
    }
    return shortcut;
}

// In a dbusmenu label a single underscore marks the access key, so each one is doubled to show it
// literally: "R_D" becomes "R__D".
QString dbusMenuLabel(const QString& title) {
    QString label = title;
    return label.replace(QLatin1Char('_'), QStringLiteral("__"));
}

// com.canonical.dbusmenu, answered from the exporter's entries. Slots that can fail take the
// call's message (QtDBus passes it after the inputs) to answer it with a D-Bus error.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The adaptor is parented to the exporter, so it lives exactly as long as the exporter does.
    DBusMenuAdaptor(DBusMenuExporter* exporter, QDBusConnection bus)
        : QDBusAbstractAdaptor(exporter)
        , m_exporter(exporter)
        , m_bus(std::move(bus)) {
        // The exporter emits LayoutUpdated on the adaptor itself, so nothing should be relayed
        // from the parent object.
        setAutoRelaySignals(false);
    }

    uint version() const { return 3; }
    QString textDirection() const {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                     : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // When the parent id is unknown, refuse marks the reply as delayed, so the revision returned
    // here never reaches the caller; only the error does.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   const QDBusMessage& message, platform::DBusMenuLayoutItem& layout) {
        if (!m_exporter->layout(parentId, recursionDepth, propertyNames, layout))
            refuse(message, unknownIdMessage.arg(parentId));
        return m_exporter->revision();
    }

    // Takes no message because it never fails as a whole: unknown ids simply yield fewer items.
    platform::DBusMenuItemList GetGroupProperties(const QList<int>& ids,
                                                  const QStringList& propertyNames) {
        DBusMenuItemList items;
        for (int id : ids) {
            DBusMenuItem item{id, {}};
            // Ids that are not (or no longer) in the menu are left out, as libdbusmenu does.
            if (m_exporter->itemProperties(id, propertyNames, item.properties))
                items.append(item);
        }
        return items;
    }

    // The zero returned after a refusal is discarded, because refuse has already set the reply as
    // delayed.
    QDBusVariant GetProperty(int id, const QString& name, const QDBusMessage& message) {
        QVariantMap properties;
        if (!m_exporter->itemProperties(id, {}, properties)) {
            refuse(message, unknownIdMessage.arg(id));
            return QDBusVariant(QVariant(0));
        }
        const auto it = properties.constFind(name);
        if (it == properties.constEnd()) {
            refuse(message, QStringLiteral("Menu item %1 has no property %2").arg(id).arg(name));
            return QDBusVariant(QVariant(0));
        }
        return QDBusVariant(it.value());
    }

    // The event data and timestamp are not used; only the id and event name decide what happens.
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp,
               const QDBusMessage& message) {
        Q_UNUSED(data);
        Q_UNUSED(timestamp);
        if (!m_exporter->handleEvent(id, eventId))
            refuse(message, unknownIdMessage.arg(id));
    }

    // Fails as a call only when every event names an unknown id. Partial failures come back in the
    // returned list, and an empty batch returns an empty list without error.
    QList<int> EventGroup(const platform::DBusMenuEventList& events, const QDBusMessage& message) {
        QList<int> idErrors;
        for (const DBusMenuEvent& event : events) {
            if (!m_exporter->handleEvent(event.id, event.eventId))
                idErrors.append(event.id);
        }
        if (!events.isEmpty() && idErrors.size() == events.size())
            refuse(message, QStringLiteral("None of the menu item ids is known"));
        return idErrors;
    }

    // Answers whether the host must fetch the layout again: true on the first serve or when the
    // entries changed since the last one.
    bool AboutToShow(int id, const QDBusMessage& message) {
        QVariantMap unused;
        if (!m_exporter->itemProperties(id, {}, unused)) {
            refuse(message, unknownIdMessage.arg(id));
            return false;
        }
        return m_exporter->refreshEntries();
    }

    // Unknown ids go out through idErrors. The returned list is every known id when the refresh
    // changed the layout, and empty otherwise, so the host refetches either all of them or none.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        QList<int> known;
        for (int id : ids) {
            QVariantMap unused;
            if (m_exporter->itemProperties(id, {}, unused))
                known.append(id);
            else
                idErrors.append(id);
        }
        // The menu is flat: one refresh answers for every item asked about.
        if (!known.isEmpty() && m_exporter->refreshEntries())
            return known;
        return {};
    }

signals:
    void ItemsPropertiesUpdated(const platform::DBusMenuItemList& updatedProps,
                                const platform::DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // setDelayedReply stops QtDBus from sending the slot's return value, which leaves the error
    // sent here as the only answer to the call.
    void refuse(const QDBusMessage& message, const QString& text) {
        message.setDelayedReply(true); // no normal reply goes out
        m_bus.send(message.createErrorReply(QDBusError::InvalidArgs, text));
    }

    DBusMenuExporter* m_exporter;
    QDBusConnection m_bus;
};

// The D-Bus types are registered before anything is exported so they can be marshalled. The
// adaptor exists even on a disconnected bus, so refreshEntries can always emit through m_adaptor;
// on such a bus nothing is registered.
DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, const QString& objectPath, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_path(objectPath) {
    registerDBusTypes();
    m_adaptor = new DBusMenuAdaptor(this, m_bus);
    if (!m_bus.isConnected())
        return;
    m_exported = m_bus.registerObject(m_path, this, QDBusConnection::ExportAdaptors);
    if (!m_exported)
        qCWarning(lcTray) << "Could not export the menu at" << m_path << ":"
                          << m_bus.lastError().message();
}

// Unregisters only when the constructor's registration succeeded.
DBusMenuExporter::~DBusMenuExporter() {
    if (m_exported)
        m_bus.unregisterObject(m_path);
}

// Serves once at once, so the first served entries become the base that later changes are measured
// against.
void DBusMenuExporter::setMenuProvider(StatusItem::MenuProvider provider) {
    m_provider = std::move(provider);
    refreshEntries();
}

void DBusMenuExporter::invalidateLayout() {
    refreshEntries();
}

// A key keeps its id for the exporter's lifetime and no id is handed out twice, so an entry keeps
// its id across refreshes and a removed entry's id never lands on another entry.
int DBusMenuExporter::idFor(const QString& key) {
    const auto it = m_ids.constFind(key);
    if (it != m_ids.constEnd())
        return it.value();
    const int id = m_nextId++;
    m_ids.insert(key, id);
    return id;
}

// Made-up keys start with \x1f and always carry a rank. For entries [separator, "quit", separator,
// "quit"] the keys are "\x1fseparator\x1f0", "quit", "\x1fseparator\x1f1" and "quit\x1f1".
QList<DBusMenuExporter::Node> DBusMenuExporter::currentNodes() {
    const QList<MenuEntry> entries = m_provider ? m_provider() : QList<MenuEntry>{};
    QList<Node> nodes;
    QHash<QString, int> seen;
    for (const MenuEntry& entry : entries) {
        // Separators (and entries without an id) are told apart by their rank among their kind;
        // a repeated id gets its own number too, so every node keeps a distinct dbusmenu id.
        QString key = entry.separator      ? QStringLiteral("\x1fseparator")
                      : entry.id.isEmpty() ? QStringLiteral("\x1fentry")
                                           : entry.id;
        const int rank = seen[key]++;
        if (rank > 0 || key.startsWith(QLatin1Char('\x1f')))
            key += QLatin1Char('\x1f') + QString::number(rank);
        nodes.append(Node{idFor(key), entry});
    }
    return nodes;
}

// The revision changes only after something has been served, so the very first serve leaves it as
// it started. m_served is replaced every time.
QList<DBusMenuExporter::Node> DBusMenuExporter::serve() {
    QList<Node> nodes = currentNodes();
    const bool changed = nodes.size() != m_served.size() ||
                         !std::equal(nodes.cbegin(), nodes.cend(), m_served.cbegin(),
                                     [](const Node& a, const Node& b) {
                                         return a.id == b.id && sameEntry(a.entry, b.entry);
                                     });
    if (m_hasServed && changed)
        ++m_revision;
    m_served = nodes;
    m_hasServed = true;
    return nodes;
}

// Returns true when hosts should fetch again. The first serve emits nothing yet still reports
// true, while a later change emits LayoutUpdated with parent 0 because the whole flat menu hangs
// off the root.
bool DBusMenuExporter::refreshEntries() {
    const uint before = m_revision;
    const bool first = !m_hasServed;
    serve();
    if (first || m_revision == before)
        return first;
    emit m_adaptor->LayoutUpdated(m_revision, 0);
    return true;
}

// Serves afresh, so GetLayout both sees the current entries and returns a revision that includes
// any change. Depth 0 gives the root alone, and any other depth (-1 included) lists every entry; a
// non-root parent comes back without children.
bool DBusMenuExporter::layout(int parentId, int depth, const QStringList& propertyNames,
                              DBusMenuLayoutItem& out) {
    const QList<Node> nodes = serve();
    if (parentId == 0) {
        out = DBusMenuLayoutItem{0, filtered(rootProperties(), propertyNames), {}};
        if (depth != 0) {
            for (const Node& node : nodes)
                out.children.append(DBusMenuLayoutItem{
                    node.id, filtered(entryProperties(node.entry), propertyNames), {}});
        }
        return true;
    }
    for (const Node& node : nodes) {
        if (node.id == parentId) {
            out = DBusMenuLayoutItem{
                node.id, filtered(entryProperties(node.entry), propertyNames), {}};
            return true;
        }
    }
    return false;
}

// Answers from the last served snapshot rather than the provider, so properties agree with the
// layout the host holds; it serves only when nothing has been served yet.
bool DBusMenuExporter::itemProperties(int id, const QStringList& propertyNames, QVariantMap& out) {
    if (id == 0) {
        out = filtered(rootProperties(), propertyNames);
        return true;
    }
    const QList<Node> nodes = m_hasServed ? m_served : serve();
    for (const Node& node : nodes) {
        if (node.id == id) {
            out = filtered(entryProperties(node.entry), propertyNames);
            return true;
        }
    }
    return false;
}

// Looks the id up in the provider's current entries. Ids are stable through m_ids, so an entry
// still offered keeps its id, and an entry since removed is refused.
bool DBusMenuExporter::handleEvent(int id, const QString& eventId) {
    if (id == 0)
        return true; // "opened" and "closed" of the menu itself need no answer
    // Asked afresh: a click counts only for an entry the app still offers.
    for (const Node& node : currentNodes()) {
        if (node.id != id)
            continue;
        // Events other than "clicked" (hover, open, close) are accepted and ignored, as are clicks
        // on separators.
        if (eventId == QLatin1String("clicked") && !node.entry.separator) {
            // After the reply: the slot may run a nested event loop (a dialog).
            QTimer::singleShot(0, this,
                               [this, entryId = node.entry.id] { emit triggered(entryId); });
        }
        return true;
    }
    return false;
}

} // namespace platform

#include "DBusMenuExporter.moc"
