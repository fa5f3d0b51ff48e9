// Conversions between the window's QString and the GBK Text the rest of Lirato works in.
// Characters that GBK cannot hold become "?".
//
//   BodyTextToGbk(QStringLiteral(u"语\n音")) == Gbk("语\r\n音")
#pragma once

#include <QString>

#include <string_view>

#include "text/text.h"

namespace lirato {

// GBK form of text, every character as it stands.
[[nodiscard]] Text QStringToGbk(const QString& text);
// QString of GBK text.
[[nodiscard]] QString GbkToQString(std::string_view gbk);
// GBK form of an edit box's content: its "\n" line breaks become CR LF.
[[nodiscard]] Text BodyTextToGbk(const QString& text);
// The other way: CR LF, and a lone CR, become "\n".
[[nodiscard]] QString GbkToBodyText(std::string_view gbk);

}  // namespace lirato
