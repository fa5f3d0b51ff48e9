#include "app/caption_layout.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

namespace lirato {
namespace {

bool BreaksAfter(QChar c) { return QStringView(u"：，、。；！？）:,;!?)").contains(c); }
bool BreaksBefore(QChar c) { return c == u'（' || c == u'('; }

// Lines no wider than width: whole pieces where they fit, a piece wider than a line cut
// where the line is full.
QStringList Fill(const QStringList& pieces, const QFontMetricsF& metrics, qreal width) {
  QStringList lines;
  QString line;
  for (const QString& piece : pieces) {
    if (metrics.horizontalAdvance(line + piece) <= width) {
      line += piece;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    line.clear();
    for (const QChar c : piece) {
      if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
        lines << line;
        line.clear();
      }
      line += c;
    }
  }
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines;
}

int LinesThatFit(const QFontMetricsF& metrics, qreal height) {
  // The last line needs only its own height, not the spacing below it.
  return std::max(1, static_cast<int>((height - metrics.height()) / metrics.lineSpacing()) + 1);
}

}  // namespace

QStringList CaptionPieces(const QString& caption) {
  QStringList pieces;
  QString piece;
  for (const QChar c : caption) {
    if (BreaksBefore(c) && !piece.isEmpty()) {
      pieces << piece;
      piece.clear();
    }
    piece += c;
    if (BreaksAfter(c)) {
      pieces << piece;
      piece.clear();
    }
  }
  if (!piece.isEmpty()) pieces << piece;
  return pieces;
}

CaptionLayout LayOutCaption(const QString& caption, const QFont& base, QSize box) {
  const QStringList pieces = CaptionPieces(caption);
  CaptionLayout layout;
  layout.font = base;
  if (layout.font.pointSizeF() <= 0) layout.font.setPointSizeF(QFontInfo(base).pointSizeF());
  if (layout.font.pointSizeF() < kSmallestCaptionPoints) layout.font.setPointSizeF(kSmallestCaptionPoints);
  for (;;) {
    const QFontMetricsF metrics(layout.font);
    layout.lines = Fill(pieces, metrics, box.width());
    const int room = LinesThatFit(metrics, box.height());
    if (layout.lines.size() <= room) return layout;
    if (layout.font.pointSizeF() - 0.5 < kSmallestCaptionPoints) {
      // The smallest size still does not hold it all: keep what fits, and say so on the last line.
      layout.lines = layout.lines.mid(0, room);
      QString& last = layout.lines.last();
      while (!last.isEmpty() && metrics.horizontalAdvance(last + u'…') > box.width()) last.chop(1);
      last += u'…';
      layout.cut = true;
      return layout;
    }
    layout.font.setPointSizeF(layout.font.pointSizeF() - 0.5);
  }
}

}  // namespace lirato
