/*
 * Scans the whole text on each check and never answers Intermediate, so empty text is acceptable
 * too.
 */
#include "ui/NameValidator.h"

namespace quorlith {

QValidator::State NameValidator::validate(QString& input, int& /*position*/) const {
    for (const QChar c : input) {
        if (c.unicode() > 127 || c == QLatin1Char('\n')) {
            return Invalid;
        }
    }
    return Acceptable;
}

}  // namespace quorlith
