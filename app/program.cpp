#include "app/program.h"

#include <QApplication>

#include <utility>

#include "app/main_window.h"
#include "net/transport_settings.h"

namespace lirato {

namespace {

std::function<void(MainWindow&)>& WindowShownHook() {
  static std::function<void(MainWindow&)> hook;
  return hook;
}

}  // namespace

void SetWindowShownHook(std::function<void(MainWindow&)> hook) { WindowShownHook() = std::move(hook); }

int RunProgram(int argc, char** argv, const ProgramSettings& settings) {
  QApplication application(argc, argv);
  // The HTTP library is set up once, before the worker thread exists.
  InitTransport({.caFile = settings.caFile});

  JobEnvironment environment;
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
