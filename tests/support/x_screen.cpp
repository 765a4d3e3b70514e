/*
 * Captures the screen through a child process and counts the pixels in which two images differ.
 * Both paths convert to Format_RGB32, so a pixel is one 32-bit value whatever format the image
 * came in.
 */
#include "tests/support/x_screen.h"

#include <QProcess>

#include <algorithm>

namespace quorlith::testing {

QImage screenFromXServer(QString* error) {
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    // False after 30 seconds, and also when the program could not be started; errorString tells
    // the two apart.
    const bool finished = import.waitForFinished(30000);
    QString reason;
    if (!finished) {
        reason = QStringLiteral("import did not finish: ") + import.errorString();
        import.kill();
        import.waitForFinished();
    } else if (import.exitStatus() != QProcess::NormalExit || import.exitCode() != 0) {
        reason = QStringLiteral("import failed: ") +
                 QString::fromLocal8Bit(import.readAllStandardError());
    }
    QImage screen;
    // Decoded only if the process succeeded, so an earlier reason is not overwritten.
    if (reason.isEmpty() && !screen.loadFromData(import.readAllStandardOutput(), "PNG")) {
        reason = QStringLiteral("import gave no PNG");
    }
    if (!reason.isEmpty()) {
        if (error != nullptr) {
            *error = reason;
        }
        return {};
    }
    return screen.convertToFormat(QImage::Format_RGB32);
}

PictureDifference differenceOutside(const QImage& a, const QImage& b,
                                    const std::vector<QRect>& ignored) {
    // No pixel-by-pixel match exists here, so the larger width times the larger height is reported
    // and `ignored` plays no part: 100 x 50 against 80 x 60 gives 6000.
    if (a.size() != b.size()) {
        return {
            static_cast<long>(std::max(a.width(), b.width())) * std::max(a.height(), b.height()),
            QPoint(0, 0)};
    }
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    PictureDifference difference;
    for (int y = 0; y < left.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            // The rectangles are searched only for pixels that differ. QRect::contains counts the
            // edges as inside: a rectangle at x = 10 of width 5 covers 10 to 14.
            if (rowA[x] == rowB[x] ||
                std::any_of(ignored.begin(), ignored.end(),
                            [&](const QRect& r) { return r.contains(x, y); })) {
                continue;
            }
            // Tested before the count goes up, so only the first difference in scan order is kept.
            if (difference.pixels == 0) {
                difference.first = QPoint(x, y);
            }
            ++difference.pixels;
        }
    }
    return difference;
}

}  // namespace quorlith::testing
