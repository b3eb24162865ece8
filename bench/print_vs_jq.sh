#!/usr/bin/env bash
# The one-shot `pricelark --print --json` process against jq doing the same extraction on the
# same catalogue file: the curated models by id, each with its provider, context, description,
# prices per million tokens and blended price, and the models of the last 30 days.
#
#   bench/print_vs_jq.sh [build dir] [catalogue file]
#
# Uses hyperfine when installed (scripts/install-deps.sh installs it), else a plain loop.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
catalogue=$(realpath "${2:-tests/fixtures/2026-08-19.json}")
program=$(realpath "$build/src/app/pricelark")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Empty settings and data; the configuration address fails at once, so the built-in
# curated list is used, as it is for jq below.
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
unset DISPLAY WAYLAND_DISPLAY

curated='["anthropic/claude-opus-4.1","anthropic/claude-sonnet-4.5","anthropic/claude-haiku-4.5",
"openai/gpt-5","openai/gpt-5-mini","openai/o3","openai/gpt-4o","google/gemini-2.5-pro",
"google/gemini-2.5-flash","x-ai/grok-4","deepseek/deepseek-r1","deepseek/deepseek-chat",
"meta-llama/llama-3.3-70b-instruct","mistralai/mistral-large","qwen/qwen-2.5-72b-instruct"]'
cat >"$scratch/extract.jq" <<'JQ'
def price: (. // "0") | (tonumber? // 0) * 1000000;
def model: {
    id, name,
    provider: (.id | split("/") | map(select(. != "")) | first // ""),
    context: .context_length,
    inputPrice: (.pricing.prompt | price),
    outputPrice: (.pricing.completion | price),
    description: (.description // ""),
    created
  } | .blendedPrice = 0.75 * .inputPrice + 0.25 * .outputPrice;
.data as $data
| (now - 2592000) as $cutoff
| ($data | map({key: .id, value: .}) | from_entries) as $byId
| {
    models: [$curated[] | $byId[.] // empty | model],
    newModels: [$data[] | select((.created // 0) > $cutoff)
                | select(.id | test(":free$|:nitro$|:extended$|:beta$|:online$|^openrouter/"; "i") | not)]
               | sort_by(-(.created // 0)) | .[:8] | map(model)
  }
JQ

print_cmd="$program --print --json --catalogue-url file://$catalogue --config-url file://$scratch/none.json"
jq_cmd="jq -c --argjson curated '$(tr -d '\n' <<<"$curated")' -f $scratch/extract.jq $catalogue"

# Both must work before they are timed.
eval "$print_cmd" | jq -e '.models | length > 0' >/dev/null
eval "$jq_cmd" | jq -e '.models | length > 0' >/dev/null

echo "catalogue: $catalogue ($(stat -c %s "$catalogue") bytes)"
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 5 --min-runs 30 -n "pricelark --print --json" "$print_cmd" -n "jq" "$jq_cmd"
else
  for name in print jq; do
    cmd=${name}_cmd
    start=$(date +%s%N)
    for _ in $(seq 30); do eval "${!cmd}" >/dev/null; done
    echo "$name: $((($(date +%s%N) - start) / 30000000)) ms per run"
  done
fi
