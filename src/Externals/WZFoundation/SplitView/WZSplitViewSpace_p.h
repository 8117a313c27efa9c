#pragma once

#include <QtCore/QtGlobal>

// Shares \a space (whole units; > 0 grows, < 0 shrinks) among \a count items by priority, the
// greatest priority value first: growing raises items towards their minimums, then towards their
// maximums; shrinking lowers them towards their maximums, then towards their minimums. Equal
// priorities share evenly; odd units go to members in turn from a random start. Returns the part
// that could not be placed (same sign). Only \a sizes is written. Any thread.
qint64 WZSplitViewDistributeSpace(qint64 *sizes, const qint64 *minSizes, const qint64 *maxSizes,
                                  const quint64 *priorities, quint64 count, qint64 space);
