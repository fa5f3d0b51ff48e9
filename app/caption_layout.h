// Fitting a status caption into its label's fixed box: lines break after punctuation
// (before an opening bracket) where they can, inside a run of text only when one run is
// wider than the box; the font shrinks in half points to no less than 9 pt, and a caption
// that still does not fit is cut with "…" and marked, so that the label's tooltip can hold
// the whole of it.
//
//   CaptionLayout layout = LayOutCaption(u"语音生成失败：未能取得访问令牌：服务不可达", font, QSize(152, 32));
//   // layout.lines == {"语音生成失败：", "未能取得访问令牌：服务不可达"} (at a size where that fits)
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

namespace lirato {

inline constexpr qreal kSmallestCaptionPoints = 9;

struct CaptionLayout {
  QStringList lines;
  QFont font;
  bool cut = false;  // some of the caption is not shown
  [[nodiscard]] QString text() const { return lines.join(u'\n'); }
};

// The caption's pieces, each ending after a break opportunity: after "：，、。；！？）" and
// their ASCII forms, and before "（". Joined they give the caption back.
[[nodiscard]] QStringList CaptionPieces(const QString& caption);

// Lays caption out for box, starting at base's size; base below 9 pt starts at 9 pt.
[[nodiscard]] CaptionLayout LayOutCaption(const QString& caption, const QFont& base, QSize box);

}  // namespace lirato
