#pragma once

#include <QList>
#include <QString>

#include <optional>

// The kinds of API example the "Copy code" menu offers, in menu order.
enum class SnippetLanguage { curl, python, node, swift };

namespace snippet {

// "curl", "Python", "TypeScript", "Swift": the menu title and the identity.
QString displayName(SnippetLanguage language);
// Exactly one of the four display names (case-sensitive), else none.
std::optional<SnippetLanguage> parseLanguage(const QString& text);
const QList<SnippetLanguage>& allLanguages();

} // namespace snippet

namespace CodeSnippet {

// A ready-to-paste example sending one chat request for `modelId`, with no trailing newline.
// The id is escaped for the string literal it lands in (and, for curl, for the shell's single
// quotes around the body); an ordinary id appears verbatim.
QString generate(const QString& modelId, SnippetLanguage language);

} // namespace CodeSnippet
