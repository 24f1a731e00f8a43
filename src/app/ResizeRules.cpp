/*
 * Shifts and stretches a control's creation rectangle by whole percentages of the window's size
 * change.
 */
#include "app/ResizeRules.h"

QRect ApplyResizeRule(const QRect& created, const QSize& delta,
                      const MainWindowTemplate::ResizeRule& rule) {
    // Division truncates toward zero: 15 at 50 percent gives 7, -15 gives -7.
    const int dx = delta.width() * rule.right / 100;
    const int dy = delta.height() * rule.down / 100;
    const int dw = delta.width() * rule.wider / 100;
    const int dh = delta.height() * rule.taller / 100;
    return QRect(created.x() + dx, created.y() + dy, created.width() + dw, created.height() + dh);
}
