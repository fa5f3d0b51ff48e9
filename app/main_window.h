// The program's one window: the body text on the left, the start button, the status
// caption and the (unread) synthesis settings on the right. It owns the hand-over and the
// worker; results come back from the worker as queued calls on the UI thread, and only the
// latest job's reach the caption and the status bar.
//
//   MainWindow window(JobEnvironment{});  window.show();
#pragma once

#include <QWidget>

#include "app/synthesis_hand_over.h"
#include "app/synthesis_job.h"
#include "app/synthesis_worker_thread.h"

class QLabel;
class QPlainTextEdit;
class QStatusBar;

namespace lirato {

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLeft = 50;
  static constexpr int kTop = 50;
  static constexpr int kOuterWidth = 737;
  static constexpr int kOuterHeight = 502;

  explicit MainWindow(JobEnvironment environment, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Replaces the whole body text; the text-changed handler runs exactly once.
  void SetBodyText(const QString& text);
  // Ends the worker: a running job stops at once, keeping whole chunks it wrote, and the
  // thread is joined.
  void StopWorker();

  [[nodiscard]] SynthesisHandOver& handOver() { return handOver_; }

 signals:
  // After each run of the text-changed handler.
  void bodyTextHandled();
  // After a job's result has reached the window.
  void jobFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void OnBodyTextChanged();
  void OnStartClicked();
  void PasteIntoBody();
  void ClearBody();
  void ShowCaption(const QString& caption);
  void ShowJobStarted(uint64_t job);
  void ShowJobProgress(uint64_t job, int sent, int total);
  void ShowJobFinished(const JobReport& report);
  void FitFrameToOuterSize();

  SynthesisHandOver handOver_;
  SynthesisWorker worker_;
  QPlainTextEdit* body_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* status_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  bool closing_ = false;
};

}  // namespace lirato
