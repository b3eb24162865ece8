#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The OpenRouter routes that need the user's API key sit beside the catalogue, so that a
// catalogue address given on the command line (a mirror, a test server) carries them too.

// "<catalogue>/<author>/<slug>/endpoints": the providers of one model (for the default
// catalogue https://openrouter.ai/api/v1/models/<author>/<slug>/endpoints). Each half of the id
// is percent-encoded whole, so nothing in it can reach another path, query or fragment.
// Nothing for an id that is not two non-empty halves around one slash, or that has a "." or
// ".." half.
std::optional<QUrl> endpointsUrl(const QUrl& catalogue, const QString& modelId);

// The key-information route in the catalogue's folder: ".../api/v1/models" gives
// ".../api/v1/key".
QUrl keyInfoUrl(const QUrl& catalogue);
