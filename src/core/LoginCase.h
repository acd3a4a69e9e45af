#pragma once

#include <QString>

namespace vorpa {

/// The upper case of the login's name and password edits, and of the names and passwords the
/// server stores: "i", "ı" and "İ" all become "I", every other letter its own capital ("ş" → "Ş",
/// "ğ" → "Ğ", "ü" → "Ü", "ö" → "Ö", "ç" → "Ç"). One letter in, one letter out, so the cursor
/// of an edit stays where it was. Both sides use this one rule, so whatever keyboard or Caps Lock
/// state a dealer types with, the text compares equal to the stored one.
QString loginUpperCase(const QString &text);

} // namespace vorpa
