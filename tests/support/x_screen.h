#pragma once
// The screen as the X server holds it, read with ImageMagick's import: what the user sees, with
// no widget asked to paint (QWidget::grab repaints, and so hides a window that stopped drawing).

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace quorlith::testing {

/// The whole screen of $DISPLAY, one pixel per device pixel; a null image when import failed, with
/// the reason in `error`. UI thread or any other: it only runs a process.
QImage screenFromXServer(QString* error = nullptr);

/// Where two pictures of one size differ, outside the `ignored` rectangles: how many pixels, and
/// the first of them (top row first). Pictures of different sizes differ everywhere.
struct PictureDifference {
    long pixels = 0;
    QPoint first;
};
PictureDifference differenceOutside(const QImage& a, const QImage& b,
                                    const std::vector<QRect>& ignored = {});

}  // namespace quorlith::testing
