/*
 * Builds the panel's titles from fixed words, an index and a name.
 */
#include "ui/PanelTitles.h"

#include <array>

namespace quorlith {

QString anyPixelTypeTitle() {
    return QStringLiteral("Any pixel type");
}

QString indexedTitle(int index, const std::string& name) {
    // The number goes in first and the name last, so a name holding "%1" stays as typed.
    return QStringLiteral("%1 - %2").arg(index).arg(QString::fromStdString(name));
}

QString ruleTypeLabel(int type) {
    static const std::array<const char*, NumRuleTypes> labels = {
        "Irreversible Flip", "Reversible Flip", "Swap", "Pixel-Pixel Interaction"};
    return type >= 0 && type < NumRuleTypes ? QString::fromLatin1(labels[type]) : QString();
}

}  // namespace quorlith
