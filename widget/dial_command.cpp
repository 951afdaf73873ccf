#include "widget/dial_command.h"

namespace {

// The ASCII byte a unit is dialled as; 0 for a separator (dropped); -1 when refused.
int DialByte(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return static_cast<int>(unit);
    if (unit >= u'A' && unit <= u'D') return static_cast<int>(unit);
    switch (unit) {
    case u'+': case u'*': case u'#':
    case u',': case u'W': case u'P': case u'T': case u'!': case u'@':
        return static_cast<int>(unit);
    case u' ': case u'-': case u'(': case u')': case u'.':
    case u'\u3000': case u'\uFF0D': case u'\uFF08': case u'\uFF09': case u'\uFF0E':
        return 0;
    case u'\uFF0B': return '+';
    case u'\uFF0A': return '*';
    case u'\uFF03': return '#';
    default:
        break;
    }
    if (unit >= u'\uFF10' && unit <= u'\uFF19') return '0' + (unit - u'\uFF10');
    return -1;
}

}  // namespace

int MakeDialCommand(const std::u16string& number, std::string* command) {
    std::string digits;
    digits.reserve(number.size());
    for (char16_t unit : number) {
        const int byte = DialByte(unit);
        if (byte < 0) return 0;
        if (byte > 0) digits.push_back(static_cast<char>(byte));
    }
    if (digits.empty()) return -1;
    if (command) *command = "ATD" + digits + ";\r\n";
    return 1;
}
