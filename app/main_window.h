// The program's one window: the body text on the left, the start button, the status
// caption and the synthesis settings on the right, which every job reads when it starts. It owns the hand-over and the
// worker; results come back from the worker as queued calls on the UI thread, and only the
// latest job's reach the caption and the status bar.
//
//   MainWindow window(JobEnvironment{});  window.show();
#pragma once

#include <QWidget>

#include <string>

#include "app/synthesis_hand_over.h"
#include "app/synthesis_job.h"
#include "app/synthesis_worker_thread.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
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
  // The settings as the controls show them now; what the next job will take.
  [[nodiscard]] JobSettings ReadSettings() const;
  // The path the status bar's link shows, as plain text; empty when it shows none.
  [[nodiscard]] QString OutputFileShown() const;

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
  void ShowOutputFile(const std::string& path);
  void OpenOutputFolder(const QString& link);
  void PublishSettings();
  void ShowSliderValue(QSlider* slider, bool now);
  void ChooseSaveFolder();
  void FitFrameToOuterSize();

  SynthesisHandOver handOver_;
  // Where the folder chooser starts when no folder is typed, and where "~" leads.
  std::string jobFolder_;
  std::string jobHome_;
  SynthesisWorker worker_;
  QPlainTextEdit* body_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* status_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* fileLink_ = nullptr;
  QSlider* speed_ = nullptr;
  QSlider* pitch_ = nullptr;
  QSlider* volume_ = nullptr;
  QComboBox* voice_ = nullptr;
  QComboBox* format_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* start_ = nullptr;
  bool closing_ = false;
};

}  // namespace lirato
