/*
 * Turns scenario JSON text into platform settings values, and prints values back as compact
 * JSON-like text, each direction by walking its tree recursively.
 */
#include "app/program/scenario_values.h"

#include <nlohmann/json.hpp>

namespace orlune::program {
namespace {

platform::Value fromJson(const nlohmann::json& j) {
  using platform::Value;
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return Value(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      platform::Array a;
      for (const auto& e : j) a.push_back(fromJson(e));
      return Value(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      platform::Dictionary d;
      for (const auto& [k, v] : j.items()) d.emplace(k, fromJson(v));
      return Value(std::move(d));
    }
    default:
      // JSON null and any other kind become an empty string; a null at the top is refused earlier,
      // in valueFromJson.
      return Value(std::string());
  }
}

}  // namespace

std::optional<platform::Value> valueFromJson(const std::string& text) {
  // Parsing without a callback and with exceptions off gives a discarded value for bad text
  // instead of throwing.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || j.is_null()) return std::nullopt;
  return fromJson(j);
}

std::string displayText(const platform::Value& v) {
  using K = platform::Value::Kind;
  switch (v.kind()) {
    case K::boolean:
      return *v.get<bool>() ? "true" : "false";
    case K::integer:
      return std::to_string(*v.get<std::int64_t>());
    case K::real:
      // Reals and strings are dumped through nlohmann::json so they print as JSON would, with
      // strings quoted and escaped.
      return nlohmann::json(*v.get<double>()).dump();
    case K::string:
      return nlohmann::json(*v.get<std::string>()).dump();
    case K::data:
      return "<" + std::to_string(v.get<platform::Data>()->size()) + " bytes>";
    case K::array: {
      std::string out = "[";
      for (const auto& e : *v.get<platform::Array>())
        out += (out.size() > 1 ? "," : "") + displayText(e);
      return out + "]";
    }
    case K::dictionary: {
      std::string out = "{";
      for (const auto& [k, e] : *v.get<platform::Dictionary>())
        out += (out.size() > 1 ? "," : "") + nlohmann::json(k).dump() + ":" + displayText(e);
      return out + "}";
    }
  }
  return {};
}

}  // namespace orlune::program
