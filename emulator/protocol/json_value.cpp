/*
 * Builds a JsonValue tree by recursive descent, with JsonReader supplying the tokens. Each child
 * is read into a local value and moved into its parent only once it is complete, and Parse hands
 * out the tree only if the entire text was consumed.
 */
#include "emulator/protocol/json_value.h"

#include "emulator/protocol/json_reader.h"

namespace emu {

class JsonParser {
public:
    explicit JsonParser(std::string_view s) : m_r(s) {}

    // Expects a fresh v: strings are appended to it, and null leaves its type as it was. The depth
    // limit bounds the recursion.
    bool Value(JsonValue& v, int depth) {
        if (depth > JsonReader::kMaxDepth) return false;
        switch (m_r.Peek()) {
            case '{':
                v.m_type = JsonValue::Type::Object;
                return m_r.Object([&](const std::string& key) {
                    JsonValue item;
                    if (!Value(item, depth + 1)) return false;
                    // A repeated key overwrites the earlier value, so the last one wins.
                    v.m_members[key] = std::move(item);
                    return true;
                });
            case '[':
                v.m_type = JsonValue::Type::Array;
                return m_r.Array([&] {
                    JsonValue item;
                    if (!Value(item, depth + 1)) return false;
                    v.m_items.push_back(std::move(item));
                    return true;
                });
            case '"':
                v.m_type = JsonValue::Type::String;
                return m_r.String(&v.m_string);
            case 't':
            case 'f':
            case 'n': {
                int word = 0;
                if (!m_r.Literal(&word)) return false;
                // null keeps the Null type.
                if (word >= 0) v.m_type = JsonValue::Type::Bool;
                v.m_bool = word == 1;
                return true;
            }
            default:
                v.m_type = JsonValue::Type::Number;
                return m_r.Number(&v.m_number);
        }
    }

    bool AtEnd() { return m_r.AtEnd(); }

private:
    JsonReader m_r;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text) {
    JsonParser p(text);
    JsonValue v;
    // AtEnd turns away trailing text: "1 2" reads 1, then fails on the 2.
    if (!p.Value(v, 0) || !p.AtEnd()) return std::nullopt;
    return v;
}

// The pointer leads into this value's own members, so it must not outlive them; an absent key
// gives nullptr.
const JsonValue* JsonValue::Get(const std::string& key) const {
    auto it = m_members.find(key);
    return it == m_members.end() ? nullptr : &it->second;
}

}  // namespace emu
