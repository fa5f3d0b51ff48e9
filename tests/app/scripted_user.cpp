// Linked into the end-to-end build of the program: a user who pastes a text, presses
// 语音合成, waits for the job, reports the captions on standard output and closes the
// window. Everything else is the real program.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "app/main_window.h"
#include "app/program.h"

namespace {

constexpr int kJobPatienceMs = 30000;

void Act(lirato::MainWindow& window) {
  QTimer::singleShot(0, &window, [&window] {
    auto* paste = window.findChild<QPushButton*>(QStringLiteral("按钮_粘贴_清空"));
    auto* start = window.findChild<QPushButton*>(QStringLiteral("按钮1"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("标签_显示"));
    auto* statusBar = window.findChild<QStatusBar*>(QStringLiteral("状态条1"));
    QApplication::clipboard()->setText(QStringLiteral("你好，世界。端到端测试"));
    QTest::mousePress(paste, Qt::LeftButton);
    QTest::mouseRelease(paste, Qt::LeftButton);
    QTest::mouseClick(start, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return status->text() != QStringLiteral("开始生成"); }, kJobPatienceMs)) {
      std::printf("the job did not end\n");
    }
    // The caption's lines as one; the status bar's message, or else the written file's path.
    const QString shown = statusBar->currentMessage().isEmpty() ? window.OutputFileShown() : statusBar->currentMessage();
    std::printf("caption: %s\nstatus bar: %s\n", status->text().remove(u'\n').toUtf8().constData(),
                shown.toUtf8().constData());
    std::fflush(stdout);
    window.close();
  });
}

const bool registered = [] {
  lirato::SetWindowShownHook(Act);
  return true;
}();

}  // namespace
