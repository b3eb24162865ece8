#include "support/FaultCatalogue.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace faults {

namespace {

constexpr std::array providers{"anthropic",  "openai",    "google", "x-ai",    "deepseek",
                               "meta-llama", "mistralai", "qwen",   "cohere",  "nvidia",
                               "microsoft",  "amazon",    "baidu",  "minimax", "openrouter"};

constexpr std::array variants{"", "", "", "", ":free", ":nitro", ":beta", ":extended"};

// A small linear congruential generator: the document must be the same on every run.
struct Lcg {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state >> 33);
    }
};

QByteArray quoted(const QByteArray& text) {
    return '"' + text + '"';
}

} // namespace

QByteArray syntheticCatalogue(int entries, const QDateTime& now, const QStringList& leadingIds) {
    Lcg rng{0x5eed};
    const qint64 nowSeconds = now.toSecsSinceEpoch();
    const QByteArray description = "A general-purpose model with tool use and a long context. "
                                   "It reads <instruction>-style prompts and [links](x).";

    QByteArray out;
    out.reserve(qsizetype(entries) * 900);
    out += "{\"data\":[";
    for (int i = 0; i < entries; ++i) {
        QByteArray id;
        if (i < leadingIds.size()) {
            id = leadingIds.at(i).toUtf8();
        } else {
            const char* provider = providers[rng.next() % providers.size()];
            id = QByteArray(provider) + "/model-" + QByteArray::number(i) + "-" +
                 QByteArray::number(rng.next() % 100) + variants[rng.next() % variants.size()];
        }
        // One entry in forty is recent; the rest are spread over the last three years.
        const qint64 age = (i % 40 == 7) ? qint64(rng.next() % (7 * 86400))
                                         : qint64(rng.next() % (3 * 365 * 86400));
        const double prompt = double(rng.next() % 20000) / 1e9;
        const double completion = prompt * 4;

        if (i > 0)
            out += ',';
        out += "{\"id\":" + quoted(id);
        out += ",\"canonical_slug\":" + quoted(id + "-20250101");
        out += ",\"name\":" + quoted("Provider " + QByteArray::number(i % 97) + ": Model " +
                                     QByteArray::number(i));
        out += ",\"created\":" + QByteArray::number(nowSeconds - age);
        out += ",\"description\":" + quoted(description);
        out += ",\"context_length\":";
        out += (i % 13 == 0) ? QByteArray("null") : QByteArray::number(4096 << (i % 9));
        out += ",\"architecture\":{\"modality\":\"text->text\",\"input_modalities\":[\"text\"],"
               "\"output_modalities\":[\"text\"],\"tokenizer\":\"Other\",\"instruct_type\":null}";
        out += ",\"pricing\":{\"prompt\":" + quoted(QByteArray::number(prompt, 'g', 6)) +
               ",\"completion\":" + quoted(QByteArray::number(completion, 'g', 6)) +
               ",\"request\":\"0\",\"image\":\"0\"}";
        out += ",\"top_provider\":{\"context_length\":131072,\"max_completion_tokens\":32768,"
               "\"is_moderated\":false}";
        out += ",\"per_request_limits\":null";
        out += ",\"supported_parameters\":[\"max_tokens\",\"temperature\",\"top_p\",\"tools\","
               "\"tool_choice\",\"stop\",\"seed\",\"response_format\"]}";
    }
    out += "]}";
    return out;
}

} // namespace faults
