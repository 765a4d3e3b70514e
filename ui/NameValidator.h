#pragma once
// What a name typed into the panel may hold: only what a system file can store on one line.

#include <QValidator>

namespace quorlith {

/// Accepts text of 7-bit ASCII characters without a line feed, which the system file writer
/// stores as it stands; anything else is refused as it is typed or pasted, so a name in the model
/// never stops a save.
class NameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

}  // namespace quorlith
