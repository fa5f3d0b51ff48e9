#include "app/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>
#include <QCloseEvent>
#include <QFile>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <iterator>
#include <utility>
#include <vector>

#include "app/caption_layout.h"
#include "app/gbk_qstring.h"
#include "app/press_button.h"
#include "app/status_caption.h"
#include "speech/save_folder.h"
#include "text/number_text.h"

namespace lirato {

namespace {

constexpr int kStatusBarHeight = 20;

// A tab page whose group boxes are placed relative to the tab control's corner, as the
// form gives them, wherever the tab bar leaves the page.
class TabPage : public QWidget {
 public:
  TabPage(QWidget* tabControl, QWidget* parent) : QWidget(parent), tabControl_(tabControl) {}

  void Place(QWidget* child, QRect geometryInTabControl) {
    placed_.emplace_back(child, geometryInTabControl);
    PlaceAll();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    PlaceAll();
  }
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    PlaceAll();
  }

 private:
  void PlaceAll() {
    const QPoint offset = mapTo(tabControl_, QPoint(0, 0));
    for (const auto& [child, geometry] : placed_) child->setGeometry(geometry.translated(-offset));
  }

  QWidget* tabControl_;
  std::vector<std::pair<QWidget*, QRect>> placed_;
};

// A label whose lines stand 12 pixels apart, the line height its form's line breaks were
// counted in, so that each word stays beside its slider whatever the font's own spacing.
class LinePitchLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    constexpr int kLinePitch = 12;
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QStringList lines = text().split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
      const int middle = i * kLinePitch + kLinePitch / 2;
      painter.drawText(0, middle + (metrics.ascent() - metrics.descent()) / 2, lines[i]);
    }
  }
};

template <typename Widget, typename... Args>
Widget* Make(QWidget* parent, const char16_t* name, QRect geometry, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)..., parent);
  widget->setObjectName(QString::fromUtf16(name));
  widget->setGeometry(geometry);
  return widget;
}

QSlider* MakeSlider(QWidget* parent, const char16_t* name, QRect geometry) {
  auto* slider = Make<QSlider>(parent, name, geometry, Qt::Horizontal);
  slider->setRange(0, 9);
  slider->setValue(5);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setPageStep(1);
  return slider;
}

QComboBox* MakeComboBox(QWidget* parent, const char16_t* name, QRect geometry, const QStringList& items) {
  auto* combo = Make<QComboBox>(parent, name, geometry);
  combo->addItems(items);
  combo->setCurrentIndex(0);
  return combo;
}

}  // namespace

MainWindow::MainWindow(JobEnvironment environment, QWidget* parent)
    : QWidget(parent),
      jobFolder_(environment.outputFolder),
      jobHome_(environment.homeFolder),
      worker_(handOver_, std::move(environment),
              JobObserver{
                  .started =
                      [this](uint64_t job) {
                        QMetaObject::invokeMethod(this, [this, job] { ShowJobStarted(job); }, Qt::QueuedConnection);
                      },
                  .progress =
                      [this](uint64_t job, int32_t sent, int32_t total) {
                        QMetaObject::invokeMethod(this, [this, job, sent, total] { ShowJobProgress(job, sent, total); },
                                                  Qt::QueuedConnection);
                      },
                  .finished =
                      [this](const JobReport& report) {
                        QMetaObject::invokeMethod(this, [this, report] { ShowJobFinished(report); },
                                                  Qt::QueuedConnection);
                      },
              }) {
  setWindowTitle(QStringLiteral("Lirato文本转语音工具 1.1  Torvy软件"));
  setFixedSize(kOuterWidth, kOuterHeight);
  move(kLeft, kTop);
  BuildControls();
  PublishSettings();
  // The window exists: its worker starts now and lives until the window closes. Without
  // it the window still comes up, and 语音合成 says why nothing can run.
  worker_.Start();
}

MainWindow::~MainWindow() { StopWorker(); }

void MainWindow::BuildControls() {
  statusBar_ = Make<QStatusBar>(this, u"状态条1", QRect(0, 454, 731, kStatusBarHeight));
  statusBar_->setSizeGripEnabled(false);

  auto* tabs = Make<QTabWidget>(this, u"选择夹1", QRect(1, 1, 719, 463));
  auto* page = new TabPage(tabs, tabs);
  page->setObjectName(QStringLiteral("选择夹1_页1"));
  tabs->addTab(page, QStringLiteral("Lirato语音"));
  auto* contactPage = new QWidget(tabs);
  contactPage->setObjectName(QStringLiteral("选择夹1_页2"));
  tabs->addTab(contactPage, QStringLiteral("联系作者：Torvy软件"));

  auto* group1 = new QGroupBox(QStringLiteral("正文内容"), page);
  group1->setObjectName(QStringLiteral("分组框1"));
  page->Place(group1, QRect(7, 31, 352, 408));

  body_ = Make<QPlainTextEdit>(group1, u"正文", QRect(8, 24, 336, 328));
  body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  connect(body_, &QPlainTextEdit::textChanged, this, &MainWindow::OnBodyTextChanged);

  count_ = Make<QLabel>(group1, u"字数", QRect(8, 360, 192, 40), QStringLiteral("请在正文输入内容"));
  QFont countFont = count_->font();
  countFont.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("Source Han Sans SC"), QStringLiteral("SimSun")});
  countFont.setPixelSize(19);
  countFont.setWeight(QFont::Normal);
  count_->setFont(countFont);

  auto* paste = Make<PressButton>(group1, u"按钮_粘贴_清空", QRect(208, 360, 128, 40), QStringLiteral("左键粘贴右键清空"));
  connect(paste, &PressButton::leftPressed, this, &MainWindow::PasteIntoBody);
  connect(paste, &PressButton::rightPressed, this, &MainWindow::ClearBody);

  auto* group2 = new QGroupBox(QStringLiteral("配置信息"), page);
  group2->setObjectName(QStringLiteral("分组框2"));
  page->Place(group2, QRect(367, 39, 344, 400));

  // Read by every job when it starts, through the hand-over.
  Make<LinePitchLabel>(group2, u"标签1", QRect(8, 32, 32, 120), QStringLiteral("语速\n\n\n\n音调\n\n\n\n音量\n\n"));
  speed_ = MakeSlider(group2, u"滑块条1", QRect(48, 24, 192, 40));
  Make<QLabel>(group2, u"标签_语速", QRect(248, 24, 72, 32), QStringLiteral("0-9默认5"));
  pitch_ = MakeSlider(group2, u"滑块条2", QRect(48, 72, 192, 40));
  Make<QLabel>(group2, u"标签_音调", QRect(248, 72, 72, 32), QStringLiteral("0-9默认5"));
  volume_ = MakeSlider(group2, u"滑块条3", QRect(48, 120, 192, 40));
  Make<QLabel>(group2, u"标签_音量", QRect(248, 112, 72, 32), QStringLiteral("0-9默认5"));
  Make<QLabel>(group2, u"标签2", QRect(8, 168, 48, 24), QStringLiteral("发音人"));
  voice_ = MakeComboBox(group2, u"组合框_发音人", QRect(64, 168, 160, 20),
                        {QStringLiteral("标准男"), QStringLiteral("标准女"), QStringLiteral("情感男"), QStringLiteral("情感女")});
  // Until a voice is picked the service's default one speaks, and the list says so.
  voice_->setPlaceholderText(QStringLiteral("默认"));
  voice_->setCurrentIndex(-1);
  Make<QLabel>(group2, u"标签3", QRect(8, 216, 80, 32), QStringLiteral("输出文件格式："));
  format_ = MakeComboBox(group2, u"组合框_格式", QRect(112, 216, 128, 20),
                         {QStringLiteral("MP3默认"), QStringLiteral("pcm-16k"), QStringLiteral("pcm-8k"), QStringLiteral("wav")});
  Make<QLabel>(group2, u"标签4", QRect(0, 272, 64, 24), QStringLiteral("保存目录："));
  folder_ = Make<QLineEdit>(group2, u"编辑框1", QRect(64, 272, 272, 32));
  folder_->setPlaceholderText(QStringLiteral("默认：程序所在目录"));
  QAction* choose = folder_->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  choose->setObjectName(QStringLiteral("选择目录"));
  choose->setToolTip(QStringLiteral("选择保存目录"));
  connect(choose, &QAction::triggered, this, &MainWindow::ChooseSaveFolder);

  for (QSlider* slider : {speed_, pitch_, volume_}) {
    ShowSliderValue(slider, false);
    connect(slider, &QSlider::valueChanged, this, [this, slider] {
      ShowSliderValue(slider, slider->isSliderDown() || slider->hasFocus());
      PublishSettings();
    });
  }
  connect(voice_, &QComboBox::currentIndexChanged, this, &MainWindow::PublishSettings);
  connect(format_, &QComboBox::currentIndexChanged, this, &MainWindow::PublishSettings);
  connect(folder_, &QLineEdit::textChanged, this, &MainWindow::PublishSettings);

  start_ = Make<QPushButton>(group2, u"按钮1", QRect(32, 328, 120, 48), QStringLiteral("语音合成"));
  connect(start_, &QPushButton::clicked, this, &MainWindow::OnStartClicked);
  status_ = Make<QLabel>(group2, u"标签_显示", QRect(168, 352, 152, 32), QStringLiteral("准备就绪"));
  status_->setWordWrap(false);

  // The written file's path, a link that opens its folder; progress messages cover it.
  fileLink_ = new QLabel(statusBar_);
  fileLink_->setObjectName(QStringLiteral("状态条1_文件"));
  fileLink_->setTextFormat(Qt::RichText);
  fileLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  fileLink_->setToolTip(QStringLiteral("打开所在文件夹"));
  connect(fileLink_, &QLabel::linkActivated, this, &MainWindow::OpenOutputFolder);
  statusBar_->addWidget(fileLink_, 1);
}

JobSettings MainWindow::ReadSettings() const {
  static constexpr Voice kVoices[] = {Voice::StandardMale, Voice::StandardFemale, Voice::EmotionalMale,
                                      Voice::EmotionalFemale};
  static constexpr AudioFormat kFormats[] = {AudioFormat::Mp3, AudioFormat::Pcm16k, AudioFormat::Pcm8k,
                                             AudioFormat::Wav};
  JobSettings settings;
  settings.synthesis.speed = speed_->value();
  settings.synthesis.pitch = pitch_->value();
  settings.synthesis.volume = volume_->value();
  // The voice shown is the voice sent: no item shown, the default voice.
  const int voice = voice_->currentIndex();
  if (voice >= 0 && voice < static_cast<int>(std::size(kVoices))) settings.synthesis.voice = kVoices[voice];
  const int format = format_->currentIndex();
  if (format >= 0 && format < static_cast<int>(std::size(kFormats))) settings.synthesis.format = kFormats[format];
  settings.saveFolder = QFile::encodeName(folder_->text()).toStdString();
  return settings;
}

void MainWindow::PublishSettings() { handOver_.ReplaceSettings(ReadSettings()); }

void MainWindow::ShowSliderValue(QSlider* slider, bool now) {
  const QString value = QString::number(slider->value());
  slider->setToolTip(value);
  if (!now || !slider->isVisible()) return;
  // Beside the handle, where the eye is while dragging.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  QToolTip::showText(slider->mapToGlobal(handle.topRight()), value, slider);
}

void MainWindow::ChooseSaveFolder() {
  const JobSettings settings = ReadSettings();
  const std::string start =
      settings.saveFolder.empty() ? jobFolder_ : SaveFolderPath(settings.saveFolder, jobHome_);
  const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("选择保存目录"),
                                                           QFile::decodeName(QByteArray::fromStdString(start)));
  if (!chosen.isEmpty()) folder_->setText(chosen);
}

void MainWindow::OpenOutputFolder(const QString& link) { QDesktopServices::openUrl(QUrl(link)); }

void MainWindow::OnBodyTextChanged() {
  Text text = BodyTextToGbk(body_->toPlainText());
  // Each two-byte character counts 1, each single-byte one a half: a line break is 1.
  const Text count = NumberToText(text.length() / 2.0);
  count_->setText(QStringLiteral("正文字数大约：") + QLatin1StringView(count.data(), count.length()));
  handOver_.ReplaceBodyText(std::move(text));
  emit bodyTextHandled();
}

void MainWindow::SetBodyText(const QString& text) {
  // setPlainText raises textChanged exactly once, also when the content stays the same
  // (the tests hold Qt to that), so the handler runs as it does for a keystroke.
  body_->setPlainText(text);
}

void MainWindow::PasteIntoBody() {
  // The clipboard as GBK sees it: what the box shows is what a job will send.
  const QString clipboard = QGuiApplication::clipboard()->text();
  SetBodyText(GbkToBodyText(QStringToGbk(clipboard)));
}

void MainWindow::ClearBody() { SetBodyText(QString()); }

void MainWindow::OnStartClicked() {
  if (!worker_.Running()) {
    ShowCaption(GbkToQString(WorkerNotStartedCaption()));
    return;
  }
  ShowCaption(QStringLiteral("开始生成"));
  handOver_.RequestSynthesis();
  // A job runs: the button says so until its result is shown. A click that reaches the
  // hand-over anyway is absorbed by the running job.
  start_->setEnabled(false);
}

void MainWindow::ShowCaption(const QString& caption) {
  // The label keeps the form's size: lines break at punctuation, the font shrinks to 9 pt
  // at the least, and what still does not fit is cut, whole in the tooltip.
  const CaptionLayout layout = LayOutCaption(caption, QFont(), status_->contentsRect().size());
  status_->setFont(layout.font);
  status_->setText(layout.text());
  status_->setToolTip(layout.cut ? caption : QString());
}

void MainWindow::ShowJobStarted(uint64_t job) {
  if (closing_ || job != handOver_.LatestJob()) return;
  statusBar_->showMessage(QStringLiteral("正在合成"));
}

void MainWindow::ShowJobProgress(uint64_t job, int sent, int total) {
  if (closing_ || job != handOver_.LatestJob()) return;
  statusBar_->showMessage(QStringLiteral("正在合成 %1/%2").arg(sent).arg(total));
}

void MainWindow::ShowJobFinished(const JobReport& report) {
  // A later click has already started another job: this result is not what the caption
  // speaks of any more.
  if (closing_ || report.job != handOver_.LatestJob()) return;
  start_->setEnabled(true);
  const QString caption = GbkToQString(StatusCaption(report));
  ShowCaption(caption);
  // The reason in full, also when the caption holds it whole: the service's own words stay here.
  if (!report.outcome.succeeded() && status_->toolTip().isEmpty()) {
    const QString reason = GbkToQString(DescribeOutcome(report.outcome));
    if (!caption.endsWith(reason)) status_->setToolTip(reason);
  }
  statusBar_->clearMessage();
  // Whenever a file was kept, complete or with a gap, the user is told where it is.
  ShowOutputFile(report.outputFile);
  emit jobFinished();
}

void MainWindow::ShowOutputFile(const std::string& path) {
  if (path.empty()) {
    fileLink_->clear();
    return;
  }
  const QString file = QFile::decodeName(QByteArray::fromStdString(path));
  const QString folder = QFileInfo(file).absolutePath();
  fileLink_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                         .arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                              file.toHtmlEscaped()));
}

QString MainWindow::OutputFileShown() const {
  const QString html = fileLink_->text();
  if (html.isEmpty()) return {};
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

void MainWindow::StopWorker() {
  closing_ = true;
  worker_.Stop();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  StopWorker();
  event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitFrameToOuterSize();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitFrameToOuterSize();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (statusBar_ == nullptr) return;
  // Bottom edge, full width: with the classic frame this is 0, 454, 731 x 20.
  statusBar_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void MainWindow::FitFrameToOuterSize() {
  // The outer size counts the frame, which the window manager adds once the window shows.
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize client(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  if (client != size()) setFixedSize(client);
}

}  // namespace lirato
