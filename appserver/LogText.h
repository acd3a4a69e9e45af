#pragma once

#include <QString>

namespace vorpa::text {

/// A caller's text made safe for one line of the server's log or an operator's terminal: control
/// characters (line breaks and escape sequences included), bidirectional overrides and the
/// backslash are written as \xNN / \u{NNNN}, and the text is cut at maxChars.
QString logSafe(const QString &text, qsizetype maxChars = 500);

/// Writes one line, with the time, to the server's log (stderr) whatever --quiet says: for what
/// the operator must hear of. The same cause is written at most once a minute, so a failing disk
/// under load does not flood the log; true when the line was written.
bool logForOperator(const QString &cause, const QString &line);

} // namespace vorpa::text
