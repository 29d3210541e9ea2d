#include "core/json.hpp"

namespace kavlen {

std::optional<json> jsonCoz(std::string_view metin) {
    json j = json::parse(metin, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::string jsonYaz(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string metinUye(const json& j, const char* ad) {
    if (!j.is_object()) return {};
    auto it = j.find(ad);
    if (it == j.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

bool bayrakUye(const json& j, const char* ad) {
    if (!j.is_object()) return false;
    auto it = j.find(ad);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::optional<double> sayiUyeVarsa(const json& j, const char* ad) {
    if (!j.is_object()) return std::nullopt;
    auto it = j.find(ad);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

double sayiUye(const json& j, const char* ad) { return sayiUyeVarsa(j, ad).value_or(0); }

}  // namespace kavlen
