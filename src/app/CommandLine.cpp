#include "app/CommandLine.h"

#include <QCommandLineParser>

namespace app {

namespace {

bool parseUrl(const QString& text, QUrl& out) {
    // Accept plain paths too, so that `--catalogue-url ./models.json` just works.
    const QUrl url = QUrl::fromUserInput(text, QStringLiteral("."), QUrl::AssumeLocalFile);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    out = url;
    return true;
}

// The parser runs before any QCoreApplication exists, so it cannot know the program's name.
QString helpText(const QCommandLineParser& parser) {
    return parser.helpText().replace(QStringLiteral("<executable_name>"),
                                     QStringLiteral("pricelark"));
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Live AI model pricing & benchmarks in your panel."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption print(
        QStringLiteral("print"),
        QStringLiteral("Print the panel label and the curated model list, then exit."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --print: print one JSON object instead."));
    const QCommandLineOption search(
        QStringLiteral("search"),
        QStringLiteral("With --print: print the models whose name, id or provider contains "
                       "<text>, the listed ones first, then those of the whole catalogue."),
        QStringLiteral("text"));
    const QCommandLineOption catalogueUrl(QStringLiteral("catalogue-url"),
                                          QStringLiteral("Read the model catalogue from <url>."),
                                          QStringLiteral("url"));
    const QCommandLineOption configUrl(QStringLiteral("config-url"),
                                       QStringLiteral("Read the configuration from <url>."),
                                       QStringLiteral("url"));
    const QCommandLineOption siteRoot(QStringLiteral("site-root"),
                                      QStringLiteral("Open model pages under <url>."),
                                      QStringLiteral("url"));
    parser.addOptions({help, version, print, json, search, catalogueUrl, configUrl, siteRoot});

    ParsedCommandLine result;
    const auto usage = [&](const QString& why) {
        result.outcome = ParsedCommandLine::Outcome::ExitUsage;
        result.message = why + QLatin1Char('\n') + helpText(parser);
        return result;
    };

    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("Unexpected argument: %1")
                         .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        result.outcome = ParsedCommandLine::Outcome::ExitOk;
        result.message = helpText(parser);
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedCommandLine::Outcome::ExitOk;
        result.message = QStringLiteral("pricelark 1.0\n");
        return result;
    }

    Options& o = result.options;
    o.print = parser.isSet(print);
    o.json = parser.isSet(json);
    if (o.json && !o.print)
        return usage(QStringLiteral("--json goes with --print."));
    if (parser.isSet(search)) {
        if (!o.print)
            return usage(QStringLiteral("--search goes with --print."));
        o.search = parser.value(search);
        if (o.search.trimmed().isEmpty())
            return usage(QStringLiteral("--search needs a text to look for."));
    }
    if (parser.isSet(catalogueUrl) && !parseUrl(parser.value(catalogueUrl), o.endpoints.catalogue))
        return usage(QStringLiteral("Not an address: %1").arg(parser.value(catalogueUrl)));
    if (parser.isSet(configUrl) && !parseUrl(parser.value(configUrl), o.endpoints.config))
        return usage(QStringLiteral("Not an address: %1").arg(parser.value(configUrl)));
    if (parser.isSet(siteRoot)) {
        QUrl root;
        if (!parseUrl(parser.value(siteRoot), root))
            return usage(QStringLiteral("Not an address: %1").arg(parser.value(siteRoot)));
        o.endpoints.siteRoot = root.toString();
        if (!o.endpoints.siteRoot.endsWith(QLatin1Char('/')))
            o.endpoints.siteRoot += QLatin1Char('/');
    }
    return result;
}

} // namespace app
