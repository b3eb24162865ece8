/*
 * Exposes the strip rules to QML through one shared instance. create hands the engine the
 * function-local static with C++ ownership, so the engine never deletes it, and a clock set
 * through setClock on shared() is the one QML's ages use. The QML methods take (modelCount, page)
 * and pass them on in the rules' order (page, modelCount).
 */
#include "ui/strip/StripSupport.h"

#include "catalogue/models/AIModel.h"
#include "ui/ModelMaps.h"
#include "ui/strip/StripRules.h"

#include <QQmlEngine>

StripSupport& StripSupport::shared() {
    static StripSupport support;
    return support;
}

StripSupport* StripSupport::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

int StripSupport::pageCount(int modelCount) const {
    return strip::pageCount(modelCount);
}

QVariantList StripSupport::visibleCards(const QVariantList& models, int page) const {
    const strip::CardRange range = strip::visibleCards(page, models.size());
    // An empty range, as for a page past the end, yields an empty list.
    return models.mid(range.start, range.count);
}

int StripSupport::placeholderCount(int modelCount, int page) const {
    return strip::placeholderCount(page, modelCount);
}

bool StripSupport::showsLeftArrow(int page) const {
    return strip::showsLeftArrow(page);
}

bool StripSupport::showsRightArrow(int modelCount, int page) const {
    return strip::showsRightArrow(page, modelCount);
}

bool StripSupport::showsDots(int modelCount) const {
    return strip::showsDots(modelCount);
}

QString StripSupport::ago(const QVariant& created) const {
    return strip::ago(ui::optionalDouble(created), m_clock());
}

QString StripSupport::shortName(const QString& name) const {
    return ::shortName(name);
}
