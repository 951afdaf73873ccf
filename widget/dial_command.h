// The modem's dial command for a phone number.
#pragma once

#include <string>

#include "platform/types.h"

// Builds "ATD<number>;\r\n" into *command, sending only a dial string: ASCII digits,
// '+', '*', '#', 'A' to 'D' and the modifiers ',', 'W', 'P', 'T', '!', '@'. Full-width
// digits and '+', '*', '#' are taken as their ASCII forms; the separators people type
// (space, '-', '(', ')', '.', their full-width forms and the ideographic space) are
// dropped. Anything else could smuggle commands to the modem (CR, LF, ';') and refuses
// the number.
// Returns 1 with the command built, 0 when the number holds a unit that is not allowed,
// -1 when nothing is left to dial. *command is only set on 1.
int MakeDialCommand(const std::u16string& number, std::string* command);
