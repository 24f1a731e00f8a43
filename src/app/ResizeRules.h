#pragma once

#include "app/MainWindowTemplate.h"

#include <QRect>
#include <QSize>

// Where a control stands after the window's client area has changed by delta since creation.
QRect ApplyResizeRule(const QRect& created, const QSize& delta,
                      const MainWindowTemplate::ResizeRule& rule);
