// Linked into a build of the program that closes its window as soon as it has been shown
// and painted once: the run time of that process bounds the program's start-up.
#include <QTimer>

#include "app/main_window.h"
#include "app/program.h"

namespace {

const bool registered = [] {
  lirato::SetWindowShownHook([](lirato::MainWindow& window) {
    QTimer::singleShot(0, &window, [&window] {
      window.repaint();
      window.close();
    });
  });
  return true;
}();

}  // namespace
