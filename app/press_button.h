// A push button that acts when a mouse button goes down over it, not on release, and
// tells the left button from the right one.
//
//   connect(button, &PressButton::leftPressed, this, &MainWindow::PasteIntoBody);
#pragma once

#include <QPushButton>

namespace lirato {

class PressButton : public QPushButton {
  Q_OBJECT
 public:
  explicit PressButton(const QString& text, QWidget* parent = nullptr);

 signals:
  void leftPressed();
  void rightPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace lirato
