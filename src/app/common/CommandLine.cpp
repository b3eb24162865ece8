/*
 * Turns the program's argument list into Options, or into an immediate exit with a message.
 * parseCommandLine declares every option, lets QCommandLineParser read them, then checks them in a
 * fixed order: syntax and stray arguments, then help and version, then the single mode chosen,
 * then the options each mode allows, and last the addresses. Every refusal goes through one helper
 * that sets the ExitUsage outcome and appends the help text. formatNames is the one table behind
 * outputFormatName and outputFormatNamed, so both map names and values the same way.
 */
#include "app/common/CommandLine.h"

#include "app/common/Version.h"
#include "platform/core/Http.h"

#include <QCommandLineParser>

namespace app {

namespace {

// Returns false and leaves `out` untouched when the text yields no valid URL or a URL without a
// scheme.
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
    // Replaces the placeholder that QCommandLineParser writes where the executable's name would
    // stand.
    return parser.helpText().replace(QStringLiteral("<executable_name>"),
                                     QStringLiteral("pricelark"));
}

// The static list is built once, on first use; lookups scan it in this order.
const QList<std::pair<OutputFormat, QString>>& formatNames() {
    static const QList<std::pair<OutputFormat, QString>> names{
        {OutputFormat::Text, QStringLiteral("text")},
        {OutputFormat::Json, QStringLiteral("json")},
        {OutputFormat::Waybar, QStringLiteral("waybar")},
        {OutputFormat::I3blocks, QStringLiteral("i3blocks")},
        {OutputFormat::Polybar, QStringLiteral("polybar")},
        {OutputFormat::Genmon, QStringLiteral("genmon")},
    };
    return names;
}

// --format of --changes and --history, and the model id of --history; the reason when they
// are not understood.
std::optional<QString> readExportOptions(const QCommandLineParser& parser,
                                         const QCommandLineOption& format, Options& o) {
    // The accepted formats depend on the mode, and the first one listed is the default: text for
    // --changes, csv for --history.
    const QStringList formats = o.changes
                                    ? QStringList{QStringLiteral("text"), QStringLiteral("json"),
                                                  QStringLiteral("csv"), QStringLiteral("atom")}
                                    : QStringList{QStringLiteral("csv"), QStringLiteral("json")};
    o.exportFormat = parser.isSet(format) ? parser.value(format) : formats.constFirst();
    // For example, `--history --format atom` fails here, and the message lists "csv, json".
    if (!formats.contains(o.exportFormat))
        return QStringLiteral("Unknown format for --%1: %2 (%3)")
            .arg(o.changes ? QStringLiteral("changes") : QStringLiteral("history"), o.exportFormat,
                 formats.join(QStringLiteral(", ")));
    // Only --history takes a positional id. An id made only of spaces trims to empty and is
    // refused, while no id at all means every model.
    if (o.history && !parser.positionalArguments().isEmpty()) {
        o.historyId = parser.positionalArguments().constFirst().trimmed();
        if (o.historyId.isEmpty())
            return QStringLiteral("--history needs a model id, or none for every model.");
    }
    return std::nullopt;
}

} // namespace

// A linear search of formatNames, which holds each of the six formats exactly once.
QString outputFormatName(OutputFormat format) {
    for (const auto& [value, name] : formatNames())
        if (value == format)
            return name;
    return {};
}

// Matching is exact and case-sensitive, so "JSON" gives nullopt.
std::optional<OutputFormat> outputFormatNamed(const QString& name) {
    for (const auto& [value, known] : formatNames())
        if (known == name)
            return value;
    return std::nullopt;
}

// Every format other than Text and Json counts as a status bar's.
bool isBarFormat(OutputFormat format) {
    return format != OutputFormat::Text && format != OutputFormat::Json;
}

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Live AI model pricing & benchmarks in your panel."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption open(
        QStringLiteral("open"),
        QStringLiteral("Open the popover, starting the tray app first when it is not running. "
                       "When it runs, the same as a click on its panel item: the popover opens, "
                       "or closes when it is open. For a status bar's click."));
    const QCommandLineOption print(
        QStringLiteral("print"),
        QStringLiteral("Print the panel label and the curated model list, then exit (see "
                       "--format and --watch)."));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("With --print: print as <format>: text (the default), json, or a status "
                       "bar's: waybar, i3blocks, polybar, genmon. With --changes: text (the "
                       "default), json, csv or atom. With --history: csv (the default) or json."),
        QStringLiteral("format"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --print: the same as --format json."));
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QStringLiteral("With --print: keep running, and print a line whenever the label, its "
                       "freshness (live, stale, offline) or the last fetch's error changes, as far "
                       "as the format shows them (waybar: also the models of its tool tip); a "
                       "refresh that changes none of them prints nothing."));
    const QCommandLineOption search(
        QStringLiteral("search"),
        QStringLiteral("With --print: print the models whose name, id or provider contains "
                       "<text>, the listed ones first, then those of the whole catalogue."),
        QStringLiteral("text"));
    const QCommandLineOption workload(
        QStringLiteral("workload"),
        QStringLiteral("With --print: price the models for one call of <text> in this run, "
                       "whatever Preferences say: \"in=50k,out=2k,cached=80\" gives the input "
                       "and output tokens per call (k and M allowed) and the share of the input "
                       "read from the prompt cache in percent; \"write=10,ttl=5m\" adds the "
                       "share written to the cache and its lifetime (5m or 1h). Without it the "
                       "workload saved in Preferences counts while \"Price models for my "
                       "workload\" is on."),
        QStringLiteral("text"));
    const QCommandLineOption changes(
        QStringLiteral("changes"),
        QStringLiteral("Print the catalogue's change log that the tray app keeps (models added, "
                       "removed or leaving, prices changed), then exit; nothing is fetched (see "
                       "--since and --format)."));
    const QCommandLineOption since(
        QStringLiteral("since"),
        QStringLiteral("With --changes: only the changes seen since <when>, a period back from "
                       "now (24h, 7d, 2w) or a day (2026-11-01)."),
        QStringLiteral("when"));
    const QCommandLineOption history(
        QStringLiteral("history"),
        QStringLiteral("Print the daily price history of the model whose id follows, or of every "
                       "model, then exit; a model without daily prices has its prices over time "
                       "from the change log (see --format)."));
    const QCommandLineOption catalogueUrl(QStringLiteral("catalogue-url"),
                                          QStringLiteral("Read the model catalogue from <url>."),
                                          QStringLiteral("url"));
    const QCommandLineOption configUrl(QStringLiteral("config-url"),
                                       QStringLiteral("Read the configuration from <url>."),
                                       QStringLiteral("url"));
    const QCommandLineOption siteRoot(QStringLiteral("site-root"),
                                      QStringLiteral("Open model pages under <url>."),
                                      QStringLiteral("url"));
    const QCommandLineOption apiUrl(
        QStringLiteral("api-url"),
        QStringLiteral("Send the requests that carry your OpenRouter API key (a model's "
                       "providers, the key's spending) to the API at <url> instead of %1. The "
                       "key goes to that host: name only one you trust with it. Without this "
                       "option the key goes to %1 alone, whatever --catalogue-url says.")
            .arg(platform::defaultApiUrl().toString()),
        QStringLiteral("url"));
    // The parser accepts only options added here; any other option makes parse fail with an
    // unknown-option error.
    parser.addOptions({help, version, open, print, format, json, watch, search, workload, changes,
                       since, history, catalogueUrl, configUrl, siteRoot, apiUrl});
    parser.addPositionalArgument(QStringLiteral("id"),
                                 QStringLiteral("With --history: the model to print."),
                                 QStringLiteral("[id]"));

    ParsedCommandLine result;
    // Captures `result` and `parser` by reference and returns a copy of `result`, so each refusal
    // is a single return statement. Any options already filled in are carried along with the
    // ExitUsage outcome.
    const auto usage = [&](const QString& why) {
        result.outcome = ParsedCommandLine::Outcome::ExitUsage;
        result.message = why + QLatin1Char('\n') + helpText(parser);
        return result;
    };

    // parse reports only syntax problems, such as an unknown option or a missing value; every rule
    // between options is checked below.
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    // A model id goes with --history, and only one.
    const QStringList positional = parser.positionalArguments();
    // No positional argument is allowed unless --history is set, and then only one. For example,
    // `--history a b` fails and names b, the last one.
    if (positional.size() > (parser.isSet(history) ? 1 : 0))
        return usage(QStringLiteral("Unexpected argument: %1").arg(positional.constLast()));
    // Help and version are answered only after the syntax checks, so a bad option given with
    // --help still gives a usage error. Help wins when both help and version are given.
    if (parser.isSet(help)) {
        result.outcome = ParsedCommandLine::Outcome::ExitOk;
        result.message = helpText(parser);
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedCommandLine::Outcome::ExitOk;
        result.message = QStringLiteral("pricelark %1\n").arg(appVersion());
        return result;
    }

    Options& o = result.options;
    o.open = parser.isSet(open);
    o.print = parser.isSet(print);
    // This pair gets its own message before the general check below, which would refuse it as
    // well.
    if (o.open && o.print)
        return usage(QStringLiteral("--open starts the tray app; --print never does."));
    o.changes = parser.isSet(changes);
    o.history = parser.isSet(history);
    // Counts the chosen modes; choosing none passes this check.
    if (int(o.open) + int(o.print) + int(o.changes) + int(o.history) > 1)
        return usage(QStringLiteral("Only one of --open, --print, --changes and --history."));
    if (parser.isSet(since) && !o.changes)
        return usage(QStringLiteral("--since goes with --changes."));
    if (o.changes || o.history) {
        // The export modes read --format here, against their own list. The print check below never
        // sees that value, because the mode check above rules out --print together with these
        // modes.
        if (const std::optional<QString> why = readExportOptions(parser, format, o))
            return usage(*why);
        if (parser.isSet(since))
            o.since = parser.value(since);
    }
    // --format is allowed without --print only in an export mode; every other option in this list
    // needs --print. Each of these options has a single name, so names().first() is its long name.
    for (const QCommandLineOption* printOnly : {&format, &json, &watch, &search, &workload}) {
        const bool exported = printOnly == &format && (o.changes || o.history);
        if (parser.isSet(*printOnly) && !o.print && !exported)
            return usage(QStringLiteral("--%1 goes with --print.").arg(printOnly->names().first()));
    }
    // An unknown print format is refused. Without --format, the Text default from Options stays.
    if (parser.isSet(format) && o.print) {
        const auto named = outputFormatNamed(parser.value(format));
        if (!named)
            return usage(QStringLiteral("Unknown format: %1").arg(parser.value(format)));
        o.format = *named;
    }
    // --json alone selects Json. Together with --format, both must agree: `--format json --json`
    // passes, and `--format text --json` is refused.
    if (parser.isSet(json)) {
        if (parser.isSet(format) && o.format != OutputFormat::Json)
            return usage(QStringLiteral("--json is --format json, not --format %1.")
                             .arg(parser.value(format)));
        o.format = OutputFormat::Json;
    }
    // This genmon check sees the final format, which already includes --json.
    o.watch = parser.isSet(watch);
    // genmon waits for its command to end at every period.
    if (o.watch && o.format == OutputFormat::Genmon)
        return usage(QStringLiteral("--format genmon runs once per update, without --watch."));
    // isBarFormat is applied to the final format, after --format and --json are resolved.
    if (parser.isSet(search)) {
        // A search answers one question once: it has no bar form and nothing to watch.
        if (o.watch || isBarFormat(o.format))
            return usage(QStringLiteral("--search prints text or JSON, without --watch."));
        o.search = parser.value(search);
        // A text of only spaces is refused, but a non-empty text is stored as given, untrimmed.
        if (o.search.trimmed().isEmpty())
            return usage(QStringLiteral("--search needs a text to look for."));
    }
    if (parser.isSet(workload)) {
        // A watching bar follows the running tray, which prices by its own settings.
        if (o.watch)
            return usage(QStringLiteral("--workload prices one run; --watch follows the "
                                        "workload saved in Preferences."));
        // parseWorkload reports failure through error(), and that text follows "--workload:" in
        // the message.
        auto parsed = catalogue::parseWorkload(parser.value(workload));
        if (!parsed)
            return usage(QStringLiteral("--workload: %1").arg(parsed.error()));
        o.workload = std::move(parsed).value();
    }
    // Each address is stored only after it parses, and any failure refuses the whole command line.
    if (parser.isSet(catalogueUrl) && !parseUrl(parser.value(catalogueUrl), o.endpoints.catalogue))
        return usage(QStringLiteral("Not an address: %1").arg(parser.value(catalogueUrl)));
    if (parser.isSet(configUrl) && !parseUrl(parser.value(configUrl), o.endpoints.config))
        return usage(QStringLiteral("Not an address: %1").arg(parser.value(configUrl)));
    if (parser.isSet(siteRoot)) {
        QUrl root;
        if (!parseUrl(parser.value(siteRoot), root))
            return usage(QStringLiteral("Not an address: %1").arg(parser.value(siteRoot)));
        // Exactly one slash is appended when it is missing: host/site becomes host/site/, and an
        // address already ending in / is kept unchanged.
        o.endpoints.siteRoot = root.toString();
        if (!o.endpoints.siteRoot.endsWith(QLatin1Char('/')))
            o.endpoints.siteRoot += QLatin1Char('/');
    }
    if (parser.isSet(apiUrl)) {
        // The key travels in a header: only HTTPS, or plain HTTP to this machine, may carry it.
        const QUrl api = QUrl::fromUserInput(parser.value(apiUrl));
        // The same URL is passed as both arguments. When it is refused, endpoints.api keeps its
        // default.
        if (!platform::mayCarryCredentials(api, api))
            return usage(QStringLiteral("--api-url needs an https address (or http to a loopback "
                                        "address such as 127.0.0.1): %1")
                             .arg(parser.value(apiUrl)));
        o.endpoints.api = api;
    }
    // Reaching this point means Outcome::Run, with every given option checked.
    return result;
}

} // namespace app
