#include "app/program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTranslator>

#include <utility>

#include "app/main_window.h"
#include "app/output_folder.h"
#include "app/qt_texts.h"

namespace lirato {

namespace {

std::function<void(MainWindow&)>& WindowShownHook() {
  static std::function<void(MainWindow&)> hook;
  return hook;
}

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

void SetWindowShownHook(std::function<void(MainWindow&)> hook) { WindowShownHook() = std::move(hook); }

int RunProgram(int argc, char** argv, const ProgramSettings& settings) {
  QApplication application(argc, argv);
  QTranslator qtTexts;
  LoadChineseQtTexts(&qtTexts);

  JobEnvironment environment;
  environment.outputFolder =
      ChooseOutputFolder(ProgramDirectory(), FileSystemPath(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)),
                         FileSystemPath(QDir::homePath()));
  environment.tokenHost = settings.tokenHost;
  environment.speechHost = settings.speechHost;

  // The window starts its worker once created; it outlives the message loop so that
  // the exit step below can end the worker before the body text goes away.
  MainWindow window(std::move(environment));
  window.show();
  if (WindowShownHook()) WindowShownHook()(window);
  const int exitCode = QApplication::exec();

  // Exit step: no job may still read the body text when the window releases it.
  window.StopWorker();
  return exitCode;
}

}  // namespace lirato
