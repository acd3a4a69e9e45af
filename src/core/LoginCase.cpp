/*
 * Maps each character in place, one for one, turning all three i forms into "I" before the general
 * upper-casing.
 */
#include "LoginCase.h"

namespace vorpa {

QString loginUpperCase(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c == u'i' || c == u'ı' || c == u'İ')
            c = u'I';
        else
            c = c.toUpper();
    }
    return upper;
}

} // namespace vorpa
