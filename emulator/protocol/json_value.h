// A small JSON reader for the control trees apps send (the dump's "controls" arrays), so
// that the automation can find texts and their rectangles. Parse failures give nullopt;
// nesting is bounded.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    static std::optional<JsonValue> Parse(std::string_view text);

    Type GetType() const { return m_type; }
    bool IsArray() const { return m_type == Type::Array; }
    bool IsObject() const { return m_type == Type::Object; }
    bool IsString() const { return m_type == Type::String; }
    bool IsNumber() const { return m_type == Type::Number; }

    double Number() const { return m_number; }
    bool Bool() const { return m_bool; }
    const std::string& String() const { return m_string; }  // UTF-8
    const std::vector<JsonValue>& Items() const { return m_items; }
    // The member's value, or null when absent or not an object.
    const JsonValue* Get(const std::string& key) const;

private:
    friend class JsonParser;
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0;
    std::string m_string;
    std::vector<JsonValue> m_items;
    std::map<std::string, JsonValue> m_members;
};

}  // namespace emu
