#include "app/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lirato {

bool LoadChineseQtTexts(QTranslator* translator) {
  // The window is Chinese whatever the user's locale, so Qt's texts are too.
  const bool loaded = translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  return loaded && QCoreApplication::installTranslator(translator);
}

}  // namespace lirato
