#include "app/press_button.h"

#include <QMouseEvent>

namespace lirato {

PressButton::PressButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void PressButton::mousePressEvent(QMouseEvent* event) {
  QPushButton::mousePressEvent(event);  // the pressed look for the left button
  if (event->button() == Qt::LeftButton) {
    emit leftPressed();
  } else if (event->button() == Qt::RightButton) {
    event->accept();
    emit rightPressed();
  }
}

}  // namespace lirato
