/*
 * Defines the per-area logging categories declared in the header, each under the pricelark prefix
 * and enabled from info level up, so debug messages stay hidden unless a logging rule turns them
 * on.
 */
#include "platform/core/Logging.h"

Q_LOGGING_CATEGORY(lcCatalogue, "pricelark.catalogue", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConfig, "pricelark.config", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHistory, "pricelark.history", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLatency, "pricelark.latency", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "pricelark.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotify, "pricelark.notify", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "pricelark.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "pricelark.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTray, "pricelark.tray", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdates, "pricelark.updates", QtInfoMsg)
