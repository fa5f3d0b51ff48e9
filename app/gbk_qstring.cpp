/*
 * Converts QString to and from GBK Text through UTF-8; the body-text pair hands the UTF-16 units
 * straight to the table-based converter one way, and folds line breaks back to "\n" the other way.
 */
#include "app/gbk_qstring.h"

#include "app/body_text_gbk.h"
#include "text/code_page.h"

namespace lirato {

Text QStringToGbk(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString GbkToQString(std::string_view gbk) {
  const Text utf8 = AnsiToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Text BodyTextToGbk(const QString& text) {
  return BodyTextToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

QString GbkToBodyText(std::string_view gbk) {
  QString text = GbkToQString(gbk);
  // CR LF goes first, so that "\r\n" becomes one "\n" rather than two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  return text;
}

}  // namespace lirato
