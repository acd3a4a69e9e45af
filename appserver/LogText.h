#pragma once

#include <QString>

namespace vorpa::text {

/// A caller's text made safe for one line of the server's log or an operator's terminal: control
/// characters (line breaks and escape sequences included), bidirectional overrides and the
/// backslash are written as \xNN / \u{NNNN}, and the text is cut at maxChars.
QString logSafe(const QString &text, qsizetype maxChars = 500);

} // namespace vorpa::text
