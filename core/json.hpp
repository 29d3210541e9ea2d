// JSON helpers. Readers follow one rule: a member of the wrong kind counts as empty/false/0.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kavlen {

using json = nlohmann::json;
using sirali_json = nlohmann::ordered_json;

// Parses without throwing; nullopt for invalid text.
std::optional<json> jsonCoz(std::string_view metin);
// Compact, keys in ascending order, UTF-8 kept; invalid UTF-8 replaced, never throws.
std::string jsonYaz(const json& j);

std::string metinUye(const json& j, const char* ad);
bool bayrakUye(const json& j, const char* ad);
double sayiUye(const json& j, const char* ad);
std::optional<double> sayiUyeVarsa(const json& j, const char* ad);

// The answer of an operation that failed, as pages and callers read it: {"ok": false, "mesaj": text}.
inline json basarisiz(std::string mesaj) { return json{{"ok", false}, {"mesaj", std::move(mesaj)}}; }

}  // namespace kavlen
