// GoogleTest main for the window tests: one QApplication for the whole run.
#include <QApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include "app/qt_texts.h"

int main(int argc, char** argv) {
  // ctest lists the tests before it applies their environment; listing needs no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // Qt's texts in Chinese, as the program has them.
  QTranslator qtTexts;
  if (!lirato::LoadChineseQtTexts(&qtTexts)) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
