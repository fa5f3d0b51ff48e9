/*
 * Checks the main window end to end by driving it with Qt Test input events and GoogleTest
 * assertions. Each fixture test builds a fresh window from a JobEnvironment that injects
 * FakeSynthesis in place of the speech work, a fixed clock so output file names are known in
 * advance, and a temporary output folder. Widgets are looked up by their object names, and the
 * text the window hands to its worker is read back through handOver(). Tests cover the layout, the
 * count caption, the paste and clear button, the job lifecycle with its captions and status bar,
 * the settings each job carries, and closing during a job. The last test runs the real speech
 * client against local recording servers.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "net/transport_settings.h"
#include "speech/form_body.h"
#include "tests/support/client_form.h"
#include "tests/app/fake_synthesis.h"
#include "tests/support/recording_server.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"

namespace lirato {
namespace {

using testing::FakeSynthesis;
using testing::Outcome;
using testing::TempDirectory;

// Upper bound for every wait on the worker, a signal, a dialog or a server. The waits return as
// soon as their condition holds, so this only delays a failing test.
constexpr int kPatienceMs = 5000;

// Object names and expected captions are written as UTF-8 literals, and this turns them into
// QString.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The script is written first and then given owner read, write and execute. The default replace
// mode of permissions leaves group and others with no rights at all.
void WriteExecutable(const std::filesystem::path& path, const std::string& content) {
  testing::WriteFile(path, content);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Types text as a user would: Chinese through the input method, line breaks with Enter.
void Type(QWidget* widget, const QString& text) {
  // Iteration runs over UTF-16 code units, so a character outside the BMP is committed as two
  // separate surrogate halves.
  for (const QChar c : text) {
    if (c == u'\n') {
      // A line break becomes a Return press, so the edit inserts a paragraph break just as it
      // would for a typing user.
      QTest::keyClick(widget, Qt::Key_Return);
    } else if (c.unicode() < 0x80) {
      // Below 0x80 the Latin-1 conversion is exact, and keyClick takes exactly such a char.
      QTest::keyClick(widget, c.toLatin1());
    } else {
      // Anything else cannot be given to keyClick as a char, so it arrives as a committed
      // input-method string, the way an IME delivers Chinese.
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QApplication::sendEvent(widget, &commit);
    }
  }
}

// Owns one window per test together with the fake and the folder that the window's jobs use.
class MainWindowTest : public ::testing::Test {
 protected:
  // Tests that need a clean window in the middle of a test call this again. The fake and the
  // folder stay the same, so calls and files from earlier rounds remain.
  void SetUp() override {
    JobEnvironment environment;
    environment.outputFolder = dir_.str();
    // The time never moves, so every job in a test asks for the same base file name. A later job
    // therefore has to pick a distinct name such as "(2)".
    environment.clock = [] { return DateTime{2019, 9, 5, 14, 7, 9}; };
    environment.synthesize = fake_.Function();
    window_ = std::make_unique<MainWindow>(std::move(environment));
  }
  // Release comes first, so a call the fake is holding can return before the window, and any job
  // it runs, is destroyed.
  void TearDown() override {
    fake_.Release();
    window_.reset();
  }

  // A missing widget is reported with its name. The null pointer is still returned to the caller.
  template <typename Widget>
  Widget* Find(const char* name) {
    auto* widget = window_->findChild<Widget*>(Q(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QPlainTextEdit* Body() { return Find<QPlainTextEdit>("正文"); }
  QString Count() { return Find<QLabel>("字数")->text(); }
  // The caption as a reader takes it in: its lines run together; a cut caption in full
  // from the tooltip.
  QString Status() {
    // A caption ending in "…" was cut, so the whole text comes from the tooltip. Otherwise the
    // inserted line breaks are dropped, so a wrapped caption compares as one string.
    auto* label = Find<QLabel>("标签_显示");
    return label->text().endsWith(u'…') ? label->toolTip() : QString(label->text()).remove(u'\n');
  }
  // The caption's lines fit the label's fixed box at 9 pt or more, each line that breaks
  // ending in punctuation, not inside a word.
  bool CaptionFits() {
    // The label's box is fixed. The caption passes only if its font is at least 9 pt, all of its
    // lines fit the box height and each line fits the width.
    auto* label = Find<QLabel>("标签_显示");
    const QRect box = label->contentsRect();
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split(u'\n');
    // Height is n-1 line spacings plus one font height. For example, 3 lines at spacing 14 and
    // height 13 need 2*14+13 = 41 px.
    bool fits = label->font().pointSizeF() >= 9 && metrics.lineSpacing() * (lines.size() - 1) + metrics.height() <= box.height();
    for (const QString& line : lines) fits = fits && metrics.horizontalAdvance(line) <= box.width();
    // Every line except the last must end in full-width ：，、） or be followed by a line that begins
    // with （. This keeps breaks off the middle of a word.
    for (int i = 0; i + 1 < lines.size(); ++i) {
      fits = fits && (QStringView(u"：，、）").contains(lines[i].back()) || lines[i + 1].front() == u'（');
    }
    return fits;
  }
  // Only the temporary message is read here. The saved file path is read separately through
  // OutputFileShown.
  QString StatusBar() { return Find<QStatusBar>("状态条1")->currentMessage(); }
  QString FileShown() { return window_->OutputFileShown(); }
  QPushButton* PasteButton() { return Find<QPushButton>("按钮_粘贴_清空"); }
  void ClickStart() { QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton); }
  // The spy counts every jobFinished emission since it was created, so n is a running total.
  // qWaitFor keeps processing events, which lets queued results arrive.
  bool WaitForJobs(int n, QSignalSpy& finished) {
    return QTest::qWaitFor([&] { return finished.count() >= n; }, kPatienceMs);
  }

  // Members are destroyed in reverse order: the window first, then the fake whose function it
  // holds, then the folder.
  TempDirectory dir_;
  FakeSynthesis fake_;
  std::unique_ptr<MainWindow> window_;
};

// The geometry includes the window frame, so the window has to be shown and exposed before it is
// read.
TEST_F(MainWindowTest, TitleAndOuterGeometry) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_EQ(window_->windowTitle(), Q("Lirato文本转语音工具 1.1  Torvy软件"));
  EXPECT_EQ(window_->frameGeometry(), QRect(50, 50, 737, 502));
}

// Table-driven: each row gives a control's object name, class, parent, rectangle and initial text.
TEST_F(MainWindowTest, EveryControlOfTheFormWithItsKindParentPlaceAndText) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  auto* tabs = Find<QTabWidget>("选择夹1");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->parentWidget(), window_.get());
  EXPECT_EQ(tabs->geometry(), QRect(1, 1, 719, 463));
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), Q("Lirato语音"));
  EXPECT_FALSE(tabs->tabText(1).isEmpty());
  // The second tab has a title but an empty page.
  EXPECT_TRUE(tabs->widget(1)->children().isEmpty());

  struct Row {
    const char* name;
    const char* kind;
    const char* parent;  // "page": the first tab page, placed relative to the tab control
    QRect geometry;
    const char* text;
  };
  const Row rows[] = {
      {"分组框1", "QGroupBox", "page", {7, 31, 352, 408}, "正文内容"},
      {"正文", "QPlainTextEdit", "分组框1", {8, 24, 336, 328}, ""},
      {"字数", "QLabel", "分组框1", {8, 360, 192, 40}, "请在正文输入内容"},
      {"按钮_粘贴_清空", "QPushButton", "分组框1", {208, 360, 128, 40}, "左键粘贴右键清空"},
      {"分组框2", "QGroupBox", "page", {367, 39, 344, 400}, "配置信息"},
      {"标签1", "QLabel", "分组框2", {8, 32, 32, 120}, "语速\n\n\n\n音调\n\n\n\n音量\n\n"},
      {"滑块条1", "QSlider", "分组框2", {48, 24, 192, 40}, nullptr},
      {"标签_语速", "QLabel", "分组框2", {248, 24, 72, 32}, "0-9默认5"},
      {"滑块条2", "QSlider", "分组框2", {48, 72, 192, 40}, nullptr},
      {"标签_音调", "QLabel", "分组框2", {248, 72, 72, 32}, "0-9默认5"},
      {"滑块条3", "QSlider", "分组框2", {48, 120, 192, 40}, nullptr},
      {"标签_音量", "QLabel", "分组框2", {248, 112, 72, 32}, "0-9默认5"},
      {"标签2", "QLabel", "分组框2", {8, 168, 48, 24}, "发音人"},
      {"组合框_发音人", "QComboBox", "分组框2", {64, 168, 160, 20}, nullptr},
      {"标签3", "QLabel", "分组框2", {8, 216, 80, 32}, "输出文件格式："},
      {"组合框_格式", "QComboBox", "分组框2", {112, 216, 128, 20}, nullptr},
      {"标签4", "QLabel", "分组框2", {0, 272, 64, 24}, "保存目录："},
      {"编辑框1", "QLineEdit", "分组框2", {64, 272, 272, 32}, ""},
      {"按钮1", "QPushButton", "分组框2", {32, 328, 120, 48}, "语音合成"},
      {"标签_显示", "QLabel", "分组框2", {168, 352, 152, 32}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* widget = window_->findChild<QWidget*>(Q(row.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(row.kind)) << widget->metaObject()->className();
    // Controls placed directly on the first page are measured in the tab widget's coordinates,
    // which include the tab bar above the page.
    if (std::string_view(row.parent) == "page") {
      EXPECT_EQ(widget->parentWidget(), tabs->widget(0));
      EXPECT_EQ(QRect(widget->mapTo(tabs, QPoint(0, 0)), widget->size()), row.geometry);
    } else {
      // Controls inside a group box are measured relative to that box.
      EXPECT_EQ(widget->parentWidget()->objectName(), Q(row.parent));
      EXPECT_EQ(widget->geometry(), row.geometry);
    }
    // A null text means the text is not compared: the sliders, the combo boxes and the caption
    // label, which holds a message.
    if (row.text == nullptr) continue;
    QString text;
    // At most one of these casts matches a given widget. For a class not listed, the text stays
    // empty.
    if (auto* box = qobject_cast<QGroupBox*>(widget)) text = box->title();
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) text = edit->toPlainText();
    EXPECT_EQ(text, Q(row.text));
  }

  // The caption already holds some message before any job has run.
  EXPECT_FALSE(Status().isEmpty());
  auto* statusBar = Find<QStatusBar>("状态条1");
  EXPECT_EQ(statusBar->parentWidget(), window_.get());
  // Along the bottom edge, full width: 0, 454, 731 x 20 inside the classic frame.
  EXPECT_EQ(statusBar->geometry(), QRect(0, window_->height() - 20, window_->width(), 20));
  // No temporary status bar message exists at start-up.
  EXPECT_TRUE(StatusBar().isEmpty());

  auto items = [&](const char* name) {
    QStringList list;
    auto* combo = Find<QComboBox>(name);
    for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
    return list;
  };
  // Neither combo box's current item is checked here; only the item list is.
  EXPECT_EQ(items("组合框_发音人"), QStringList({Q("标准男"), Q("标准女"), Q("情感男"), Q("情感女")}));
  EXPECT_EQ(items("组合框_格式"), QStringList({Q("MP3默认"), Q("pcm-16k"), Q("pcm-8k"), Q("wav")}));
  EXPECT_EQ(Body()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// The count label uses a 19-pixel normal-weight font. The other listed controls still compare
// equal to the application font, so the font change stays on that one label.
TEST_F(MainWindowTest, CountLabelAloneHasItsOwnFont) {
  const QFont count = Find<QLabel>("字数")->font();
  EXPECT_EQ(count.pixelSize(), 19);
  EXPECT_EQ(count.weight(), QFont::Normal);
  const QFont defaultFont = QApplication::font();
  for (const char* name : {"正文", "按钮1", "标签_显示", "按钮_粘贴_清空", "标签1", "编辑框1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(window_->findChild<QWidget*>(Q(name))->font(), defaultFont);
  }
}

// The estimate is the body's GBK byte length with CR LF line breaks, divided by two. For example,
// "a" is 1 byte, giving 0.5, and "语音合成" is 8 bytes, giving 4.
TEST_F(MainWindowTest, CountCaptionEstimatesChineseCharacters) {
  struct Row {
    const char* typed;
    const char* caption;
  };
  const Row rows[] = {
      {"语", "正文字数大约：1"},
      {"a", "正文字数大约：0.5"},
      {"语音合成", "正文字数大约：4"},
      {"\n", "正文字数大约：1"},  // a line break is CR LF: two bytes
      {"12345678901234567890123\n", "正文字数大约：12.5"},  // 25 bytes
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // Each row starts from an empty body, so rows do not add up.
    window_->SetBodyText(QString());
    Type(Body(), Q(row.typed));
    EXPECT_EQ(Count(), Q(row.caption));
  }
  // Deleting a selection is an edit too, and the caption falls back to 0.
  Body()->selectAll();
  QTest::keyClick(Body(), Qt::Key_Delete);
  EXPECT_EQ(Count(), Q("正文字数大约：0"));
}

// After every keystroke, the hand-over snapshot is the body converted to GBK, with each paragraph
// break stored as CR LF.
TEST_F(MainWindowTest, EveryEditRefreshesTheSnapshotInGbkWithCrLf) {
  Type(Body(), Q("语音"));
  EXPECT_EQ(window_->handOver().CopyBodyText(), Gbk("语音"));
  QTest::keyClick(Body(), Qt::Key_Return);
  Type(Body(), Q("合成"));
  EXPECT_EQ(window_->handOver().CopyBodyText(), Gbk("语音\r\n合成"));
  QTest::keyClick(Body(), Qt::Key_Backspace);
  EXPECT_EQ(window_->handOver().CopyBodyText(), Gbk("语音\r\n合"));
}

// A single input-method commit must emit bodyTextHandled exactly once, not once per internal
// change.
TEST_F(MainWindowTest, OneKeystrokeRunsTheHandlerOnce) {
  QSignalSpy handled(window_.get(), &MainWindow::bodyTextHandled);
  Type(Body(), Q("语"));
  EXPECT_EQ(handled.count(), 1);
}

// The paste replaces everything in the body. It does not insert at the cursor.
TEST_F(MainWindowTest, LeftButtonDownPastesOverTheWholeBody) {
  window_->SetBodyText(Q("旧的内容"));
  QApplication::clipboard()->setText(Q("剪贴板的文字\r\n第二行"));
  QSignalSpy handled(window_.get(), &MainWindow::bodyTextHandled);
  // Down only: nothing waits for the release.
  QTest::mousePress(PasteButton(), Qt::LeftButton);
  // The clipboard's CR LF shows as a single line break in the edit.
  EXPECT_EQ(Body()->toPlainText(), Q("剪贴板的文字\n第二行"));
  EXPECT_EQ(window_->handOver().CopyBodyText(), Gbk("剪贴板的文字\r\n第二行"));
  // 9 Chinese characters make 18 bytes, plus 2 for CR LF, giving 20 bytes; 20 / 2 = 10.
  EXPECT_EQ(Count(), Q("正文字数大约：10"));
  EXPECT_EQ(handled.count(), 1);
  // The release must not paste or run the handler a second time.
  QTest::mouseRelease(PasteButton(), Qt::LeftButton);
  EXPECT_EQ(handled.count(), 1);
}

// The emoji has no GBK form and becomes "?". The edit shows what survived the conversion, not what
// was pasted.
TEST_F(MainWindowTest, PasteShowsWhatGbkKeeps) {
  QApplication::clipboard()->setText(Q("语音😀"));
  QTest::mousePress(PasteButton(), Qt::LeftButton);
  EXPECT_EQ(Body()->toPlainText(), Q("语音?"));
  EXPECT_EQ(window_->handOver().CopyBodyText(), Text(Gbk("语音") + "?"));
}

// A clipboard without text empties the body instead of leaving the old content.
TEST_F(MainWindowTest, ClipboardWithOnlyAPictureEmptiesTheBody) {
  window_->SetBodyText(Q("旧的内容"));
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QApplication::clipboard()->setImage(picture);
  // Guards the precondition that the platform clipboard offers no text form of the image.
  ASSERT_TRUE(QApplication::clipboard()->text().isEmpty());
  QTest::mousePress(PasteButton(), Qt::LeftButton);
  EXPECT_TRUE(Body()->toPlainText().isEmpty());
  EXPECT_EQ(Count(), Q("正文字数大约：0"));
  EXPECT_EQ(window_->handOver().CopyBodyText(), Text());
}

// The right button clears the body and ignores the clipboard.
TEST_F(MainWindowTest, RightButtonDownClears) {
  window_->SetBodyText(Q("要清空的内容"));
  QApplication::clipboard()->setText(Q("不该出现"));
  QTest::mousePress(PasteButton(), Qt::RightButton);
  EXPECT_TRUE(Body()->toPlainText().isEmpty());
  EXPECT_EQ(window_->handOver().CopyBodyText(), Text());
  EXPECT_EQ(Count(), Q("正文字数大约：0"));
}

// Clearing an already empty body still counts as one handled change per press, so two presses give
// a count of 2.
TEST_F(MainWindowTest, ClearingAnEmptyBoxRunsTheHandlerOnce) {
  QSignalSpy handled(window_.get(), &MainWindow::bodyTextHandled);
  QTest::mousePress(PasteButton(), Qt::RightButton);
  EXPECT_EQ(handled.count(), 1);
  EXPECT_EQ(Count(), Q("正文字数大约：0"));
  QTest::mousePress(PasteButton(), Qt::RightButton);
  EXPECT_EQ(handled.count(), 2);
}

// The spy starts after the first set. Repeating the same text yields exactly one more handled
// change, neither zero nor two.
TEST_F(MainWindowTest, SettingTheSameContentRunsTheHandlerOnce) {
  window_->SetBodyText(Q("同样"));
  QSignalSpy handled(window_.get(), &MainWindow::bodyTextHandled);
  window_->SetBodyText(Q("同样"));
  EXPECT_EQ(handled.count(), 1);
}

// With the fake held, the caption and the pending request are already in place when the click
// returns, before the worker takes the request.
TEST_F(MainWindowTest, StartSetsTheCaptionThenTheRequest) {
  fake_.Hold();
  window_->SetBodyText(Q("你好"));
  ClickStart();
  EXPECT_EQ(Status(), Q("开始生成"));
  EXPECT_EQ(window_->handOver().Pending(), 1);
  // The worker receives the body as GBK bytes.
  ASSERT_TRUE(fake_.WaitForCalls(1, std::chrono::milliseconds(kPatienceMs)));
  EXPECT_EQ(fake_.Calls()[0].text, Gbk("你好"));
}

TEST_F(MainWindowTest, SuccessfulJobShowsDoneAndTheFileInTheStatusBar) {
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  ClickStart();
  ASSERT_TRUE(WaitForJobs(1, finished));
  EXPECT_EQ(Status(), Q("语音生成完毕"));
  const QString file = QString::fromStdString(dir_.str()) + Q("/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(FileShown(), file);
  // After success the status bar carries no message; the path is shown separately.
  EXPECT_TRUE(StatusBar().isEmpty());
  EXPECT_TRUE(std::filesystem::exists(file.toStdString()));
}

// Progress the fake reports reaches the status bar while the caption still reads "开始生成".
TEST_F(MainWindowTest, RunningJobShowsItsProgress) {
  fake_.SetProgress({{3, 10}});
  fake_.Hold();
  ClickStart();
  EXPECT_TRUE(QTest::qWaitFor([&] { return StatusBar() == Q("正在合成 3/10"); }, kPatienceMs));
  EXPECT_EQ(Status(), Q("开始生成"));
}

// Clicks during a job must neither queue nor start a second job.
TEST_F(MainWindowTest, TwoClicksDuringARunningJobGiveOneJob) {
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  fake_.Hold();
  ClickStart();
  ASSERT_TRUE(fake_.WaitForCalls(1, std::chrono::milliseconds(kPatienceMs)));
  // The button says a job runs; clicks on it change nothing.
  EXPECT_FALSE(Find<QPushButton>("按钮1")->isEnabled());
  ClickStart();
  ClickStart();
  EXPECT_EQ(Status(), Q("开始生成"));
  // The job counter stays at 1 after the two extra clicks.
  EXPECT_EQ(window_->handOver().LatestJob(), 1u);
  fake_.Release();
  ASSERT_TRUE(WaitForJobs(1, finished));
  EXPECT_EQ(Status(), Q("语音生成完毕"));
  EXPECT_TRUE(Find<QPushButton>("按钮1")->isEnabled());
  QTest::qWait(300);  // three polls of the worker
  // After release, only the first call was made and only one finish was signalled.
  EXPECT_EQ(fake_.Calls().size(), 1u);
  EXPECT_EQ(finished.count(), 1);
}

// Builds a NoToken outcome with a service message and the given token failure, so each kind of
// token failure gets its own caption.
SynthesisOutcome NoToken(TokenFailure failure) {
  SynthesisOutcome outcome = Outcome(SynthesisStatus::NoToken, 1, 1, Gbk("令牌无效或已过期"));
  outcome.tokenFailure = failure;
  return outcome;
}

// One spy spans the loop, and each outcome runs as its own job. The caption must start with the
// failure prefix, end with the outcome's description and fit its box. No file may be shown, and
// the button must be free again.
TEST_F(MainWindowTest, FailedJobsSayWhy) {
  const SynthesisOutcome outcomes[] = {
      Outcome(SynthesisStatus::NoToken),
      Outcome(SynthesisStatus::ServiceUnreachable),
      Outcome(SynthesisStatus::ServiceRefused, 1, 1, Gbk("文本过长")),
      Outcome(SynthesisStatus::ServiceRefused, 1, 1, Gbk("请求的文本超过了服务允许的最大长度，请分段后再试")),
      Outcome(SynthesisStatus::FileNotWritable),
      Outcome(SynthesisStatus::ChunksFailed, 10, 3),
      NoToken(TokenFailure::Unreachable),
      NoToken(TokenFailure::CertificateRefused),
      NoToken(TokenFailure::CredentialsRefused),
      NoToken(TokenFailure::NoTokenInReply),
      Outcome(SynthesisStatus::ServiceRefused, 1, 1, Gbk("文本中没有可朗读的内容")),
  };
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  // With no audio written, no file is offered for any of these failures.
  fake_.SetAudio("");
  int jobs = 0;
  for (const SynthesisOutcome& outcome : outcomes) {
    SCOPED_TRACE(static_cast<int>(outcome.status));
    fake_.SetOutcome(outcome);
    ClickStart();
    // ++jobs raises the expected total each round, because the spy keeps counting across rounds.
    ASSERT_TRUE(WaitForJobs(++jobs, finished));
    // The expected reason is DescribeOutcome's text converted from the ANSI code page to UTF-8.
    const QString reason = QString::fromUtf8(AnsiToUtf8(DescribeOutcome(outcome)).c_str());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(Status().startsWith(Q("语音生成失败"))) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(reason)) << Status().toStdString();
    EXPECT_TRUE(CaptionFits()) << Status().toStdString();
    EXPECT_TRUE(FileShown().isEmpty());
    EXPECT_TRUE(Find<QPushButton>("按钮1")->isEnabled());
  }
}

// Chunk 2 of 3 fails while chunks 1 and 3 are written. The file is still shown, and the caption
// names the missing chunk.
TEST_F(MainWindowTest, PartialFailureShowsThePathAndNamesTheGap) {
  SynthesisOutcome gap = Outcome(SynthesisStatus::ChunksFailed, 3, 1);
  gap.failedChunkNumbers = {2};
  fake_.SetAudio("chunks 1 and 3");
  fake_.SetOutcome(gap);
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  ClickStart();
  ASSERT_TRUE(WaitForJobs(1, finished));
  EXPECT_EQ(Status(), Q("语音生成失败：第2段失败（共3段），文件不完整"));
  EXPECT_TRUE(CaptionFits());
  const QString file = QString::fromStdString(dir_.str()) + Q("/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(FileShown(), file);
  EXPECT_EQ(testing::ReadFile(file.toStdString()), "chunks 1 and 3");
}

// The interleaving made to happen: job 1 ends and a request starts job 2 before the window
// has handled job 1's result. That result must not overwrite job 2's "开始生成", nor free
// the button while job 2 runs. (The disabled button keeps a user from making this request;
// the hand-over still takes one.)
TEST_F(MainWindowTest, AFinishBelongsToItsJob) {
  // Only this spy's count tells whether the window has handled job 1's result yet.
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  ClickStart();
  // No events are handled while waiting, so job 1's result stays queued.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  // Polls with a thread sleep instead of qWait, so no Qt events run. The loop ends once the fake
  // has been called and the hand-over queue is empty, meaning job 1 has been taken.
  while (fake_.Calls().empty() || window_->handOver().Pending() != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  fake_.Hold();
  // The request goes straight to the hand-over, bypassing the disabled button.
  ASSERT_TRUE(window_->handOver().RequestSynthesis());
  ASSERT_TRUE(fake_.WaitForCalls(2, std::chrono::milliseconds(kPatienceMs)));
  // Job 2 has reached the fake, but no finish has been delivered because events are still
  // unprocessed.
  EXPECT_EQ(finished.count(), 0);
  QTest::qWait(100);  // job 1's result and job 2's start are handled now
  EXPECT_EQ(Status(), Q("开始生成"));
  // Job 2 has reported no progress yet, so the message carries no count.
  EXPECT_EQ(StatusBar(), Q("正在合成"));
  EXPECT_FALSE(Find<QPushButton>("按钮1")->isEnabled());
  EXPECT_EQ(finished.count(), 0);

  fake_.Release();
  ASSERT_TRUE(WaitForJobs(1, finished));
  EXPECT_EQ(Status(), Q("语音生成完毕"));
  // Job 1's file already holds the base name, so job 2's file gets "(2)".
  EXPECT_EQ(FileShown(), QString::fromStdString(dir_.str()) + Q("/yuyin2019年9月5日14时7分9秒(2).mp3"));
}

// Runs the test once with an empty file and once with chunks already written.
TEST_F(MainWindowTest, ClosingDuringAJobEndsItKeepingWholeChunks) {
  struct Case {
    const char* name;
    std::string written;
  };
  const Case cases[] = {{"nothing written yet", ""}, {"two whole chunks written", "chunk 1|chunk 2|"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The new window replaces the old one, while the fake's call list keeps growing, hence
    // callsBefore.
    SetUp();
    fake_.SetAudioBeforeHold(c.written);
    fake_.Hold();
    window_->show();
    const std::size_t callsBefore = fake_.Calls().size();
    ClickStart();
    ASSERT_TRUE(fake_.WaitForCalls(callsBefore + 1, std::chrono::milliseconds(kPatienceMs)));
    const std::string path = fake_.Calls().back().path;
    const auto begin = std::chrono::steady_clock::now();
    window_->close();
    // Closing must return within a second even though the fake is still holding the job.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    // With nothing written, no file may remain. Otherwise the file keeps exactly the whole chunks
    // written before the close.
    if (c.written.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      EXPECT_EQ(testing::ReadFile(path), c.written);
    }
  }
}

// Starting the worker thread throws. The window must stay up, report the failure in its caption
// and never call synthesis.
TEST(MainWindowWithoutWorker, StaysUpAndSaysTheThreadCouldNotStart) {
  TempDirectory dir;
  FakeSynthesis fake;
  JobEnvironment environment;
  environment.outputFolder = dir.str();
  environment.synthesize = fake.Function();
  environment.startThread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  MainWindow window(std::move(environment));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(window.findChild<QPushButton*>(Q("按钮1")), Qt::LeftButton);
  // The label is read directly, with its inserted line breaks removed.
  EXPECT_EQ(window.findChild<QLabel*>(Q("标签_显示"))->text().remove(u'\n'), Q("语音生成失败：无法启动合成线程"));
  QTest::qWait(300);
  EXPECT_TRUE(fake.Calls().empty());
  window.close();
}

// Every control of the right-hand panel, through the options the job hands the speech
// client: the form body it gives, and the file's extension. Untouched: today's body.
TEST_F(MainWindowTest, EachSettingChangesWhatTheNextJobSends) {
  struct Case {
    const char* name;
    std::function<void(MainWindow&)> act;
    testing::FormFieldsForTest fields;
    const char* extension;
  };
  // Builds a case action that moves the named slider to a value.
  const auto slider = [](const char* name, int value) {
    return [name, value](MainWindow& w) { w.findChild<QSlider*>(Q(name))->setValue(value); };
  };
  // Builds a case action that selects a combo box item by index.
  const auto pick = [](const char* name, int index) {
    return [name, index](MainWindow& w) { w.findChild<QComboBox*>(Q(name))->setCurrentIndex(index); };
  };
  // The voice index is not the form value: indexes 0, 1, 2, 3 send per 1, 0, 3, 4. Format indexes
  // 0 to 3 send aue 3 to 6.
  const Case cases[] = {
      {"untouched", [](MainWindow&) {}, {}, ".mp3"},
      {"speed 0", slider("滑块条1", 0), {.spd = "0"}, ".mp3"},
      {"speed 9", slider("滑块条1", 9), {.spd = "9"}, ".mp3"},
      {"pitch 0", slider("滑块条2", 0), {.pit = "0"}, ".mp3"},
      {"pitch 7", slider("滑块条2", 7), {.pit = "7"}, ".mp3"},
      {"volume 0", slider("滑块条3", 0), {.vol = "0"}, ".mp3"},
      {"volume 9", slider("滑块条3", 9), {.vol = "9"}, ".mp3"},
      {"标准男", pick("组合框_发音人", 0), {.per = "1"}, ".mp3"},
      {"标准女", pick("组合框_发音人", 1), {.per = "0"}, ".mp3"},
      {"情感男", pick("组合框_发音人", 2), {.per = "3"}, ".mp3"},
      {"情感女", pick("组合框_发音人", 3), {.per = "4"}, ".mp3"},
      {"MP3默认 picked again", pick("组合框_格式", 0), {.aue = "3"}, ".mp3"},
      {"pcm-16k", pick("组合框_格式", 1), {.aue = "4"}, ".pcm"},
      {"pcm-8k", pick("组合框_格式", 2), {.aue = "5"}, ".pcm"},
      {"wav", pick("组合框_格式", 3), {.aue = "6"}, ".wav"},
      {"speed by keyboard",
       [](MainWindow& w) {
         // Two Right presses from the default 5 give 7.
         auto* speed = w.findChild<QSlider*>(Q("滑块条1"));
         speed->setFocus();
         QTest::keyClick(speed, Qt::Key_Right);
         QTest::keyClick(speed, Qt::Key_Right);
       },
       {.spd = "7"},
       ".mp3"},
  };
  // Every case starts from a fresh window, because the settings carry over. The folder is shared,
  // so files accumulate.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    window_->show();
    QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
    window_->SetBodyText(Q("你好"));
    c.act(*window_);
    const std::size_t callsBefore = fake_.Calls().size();
    ClickStart();
    ASSERT_TRUE(WaitForJobs(1, finished));
    ASSERT_EQ(fake_.Calls().size(), callsBefore + 1);
    const testing::SynthesisCall call = fake_.Calls().back();
    // The text and token are the same in every case, so they are filled in here instead of in each
    // row.
    c.fields.tex = testing::PercentEncodeAll("你好");
    c.fields.tok = "tok";
    // Rebuilds the form body from the options the fake received and compares it with the body the
    // client form would send for the expected fields.
    EXPECT_EQ(SynthesisFormBody(Gbk("你好"), call.options, Text("tok")).str(), testing::ClientForm(c.fields));
    // Earlier rows' files hold the plain name in the same folder: this one may carry "(n)".
    EXPECT_EQ(std::filesystem::path(call.path).extension().string(), c.extension);
    EXPECT_TRUE(std::filesystem::path(call.path).filename().string().starts_with("yuyin2019年9月5日14时7分9秒"));
  }
}

// The voice list never shows one voice while the job sends another.
TEST_F(MainWindowTest, TheVoiceListSaysTheDefaultVoiceIsInUseUntilOneIsPicked) {
  auto* voice = Find<QComboBox>("组合框_发音人");
  // Until a voice is picked, no item is selected, the placeholder "默认" shows, and the settings
  // carry no voice.
  EXPECT_EQ(voice->currentIndex(), -1);
  EXPECT_EQ(voice->currentText(), QString());
  EXPECT_EQ(voice->placeholderText(), Q("默认"));
  EXPECT_EQ(window_->ReadSettings().synthesis.voice, std::nullopt);
  const std::pair<int, Voice> picks[] = {{0, Voice::StandardMale}, {1, Voice::StandardFemale},
                                         {2, Voice::EmotionalMale}, {3, Voice::EmotionalFemale}};
  for (const auto& [index, sent] : picks) {
    voice->setCurrentIndex(index);
    EXPECT_EQ(window_->ReadSettings().synthesis.voice, sent) << voice->currentText().toStdString();
    // The hand-over's copy of the settings follows each pick at once.
    EXPECT_EQ(window_->handOver().CopySettings().synthesis.voice, sent);
  }
  EXPECT_EQ(Find<QComboBox>("组合框_格式")->currentText(), Q("MP3默认"));
}

// The labels keep "0-9默认5"; the slider itself says where it stands.
TEST_F(MainWindowTest, ASliderShowsItsValueWhileMovingAndInItsTooltip) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  for (const char* name : {"滑块条1", "滑块条2", "滑块条3"}) {
    SCOPED_TRACE(name);
    auto* slider = Find<QSlider>(name);
    // Each slider starts at 5. Its tooltip follows the value, and a key move shows that tooltip
    // straight away.
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(slider->toolTip(), Q("5"));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(slider->toolTip(), Q("4"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), Q("4"));
  }
  // The side labels keep their fixed range text whatever the sliders show.
  for (const char* name : {"标签_语速", "标签_音调", "标签_音量"}) EXPECT_EQ(Find<QLabel>(name)->text(), Q("0-9默认5"));
}

TEST_F(MainWindowTest, TheSaveFolderBoxSendsTheJobThere) {
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  // The folder name mixes Chinese, a Latin accent, a space and an emoji, so the path has to reach
  // the job unchanged.
  const std::string folder = dir_.str() + "/新建/Søren 😀";
  Find<QLineEdit>("编辑框1")->insert(QString::fromStdString(folder));
  ClickStart();
  ASSERT_TRUE(WaitForJobs(1, finished));
  EXPECT_EQ(fake_.Calls().at(0).path, folder + "/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(FileShown(), QString::fromStdString(folder) + Q("/yuyin2019年9月5日14时7分9秒.mp3"));
}

TEST_F(MainWindowTest, TheFolderButtonInTheBoxChoosesAFolder) {
  window_->show();
  const std::filesystem::path chosen = dir_.path() / "有声书";
  std::filesystem::create_directories(chosen);
  auto* box = Find<QLineEdit>("编辑框1");
  // The folder button is an action attached to the line edit, and the edit keeps its table
  // geometry.
  QAction* choose = box->findChild<QAction*>(Q("选择目录"));
  ASSERT_NE(choose, nullptr);
  EXPECT_EQ(box->geometry(), QRect(64, 272, 272, 32));
  bool dialogSeen = false;
  // The timer fires inside the dialog's own event loop once the action has opened it. The callback
  // then waits for a modal QFileDialog, points it at the chosen folder and accepts.
  QTimer::singleShot(0, [&] {
    const bool shown = QTest::qWaitFor(
        [&] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, kPatienceMs);
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!shown || dialog == nullptr) return;
    dialogSeen = true;
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->setDirectory(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(dialog)->accept();
  });
  choose->trigger();
  // Checked after trigger returns, so the dialog must have opened and closed within that call.
  EXPECT_TRUE(dialogSeen);
  EXPECT_EQ(box->text(), QString::fromStdString(chosen.string()));
  // The chosen folder appears in the box and also in the settings read back.
  EXPECT_EQ(window_->ReadSettings().saveFolder, chosen.string());
}

// QDesktopServices hands a folder to xdg-open on Linux: a stand-in on PATH records it.
// Only a desktop platform opens links at all, so this suite runs on a virtual X display.
class MainWindowOnADesktop : public MainWindowTest {};

TEST_F(MainWindowOnADesktop, TheFilesPathIsALinkThatOpensItsFolder) {
  const std::filesystem::path bin = dir_.path() / "bin";
  const std::filesystem::path record = dir_.path() / "opened";
  std::filesystem::create_directories(bin);
  // The script writes its first argument to the record file, which then shows what was asked to be
  // opened.
  WriteExecutable(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + "'\n");
  const QByteArray path = qgetenv("PATH");
  // The bin folder is put first on PATH so its xdg-open is found ahead of any other.
  qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);

  const std::string folder = dir_.str() + "/音频 #1";
  Find<QLineEdit>("编辑框1")->insert(QString::fromStdString(folder));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  ClickStart();
  ASSERT_TRUE(WaitForJobs(1, finished));
  auto* link = Find<QLabel>("状态条1_文件");
  ASSERT_TRUE(link->isVisible());
  // Clicks 10 px from the left edit, halfway down, which lands on the link text.
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, link->height() / 2));
  const bool opened = QTest::qWaitFor([&] { return std::filesystem::exists(record); }, kPatienceMs);
  // PATH is restored before the assertion, so a failure does not leave it changed.
  qputenv("PATH", path);
  ASSERT_TRUE(opened);
  QTest::qWait(100);  // the stand-in's write
  // Comparing as QUrl lets the space and "#" in the folder name match, whatever their encoding in
  // the recorded argument.
  EXPECT_EQ(QUrl(QString::fromStdString(testing::ReadFile(record).value_or(""))),
            QUrl::fromLocalFile(QString::fromStdString(folder)));
}

// The longest caption a job can leave: at 9 pt it still does not fit, so it is cut and
// whole in the tooltip.
TEST_F(MainWindowTest, TheLongestCaptionIsCutNeverSmallerThanNinePointsAndWholeInItsTooltip) {
  // 1000 failed chunks, of which six are numbered. The caption lists five numbers, then "等6段".
  SynthesisOutcome outcome = Outcome(SynthesisStatus::ChunksFailed, 1200, 1000);
  outcome.failedChunkNumbers = {101, 102, 103, 104, 105, 106};
  fake_.SetAudio("some audio");
  fake_.SetOutcome(outcome);
  QSignalSpy finished(window_.get(), &MainWindow::jobFinished);
  window_->show();
  ClickStart();
  ASSERT_TRUE(WaitForJobs(1, finished));
  auto* label = Find<QLabel>("标签_显示");
  const QString whole = Q("语音生成失败：第101、102、103、104、105等6段失败（共1200段），文件不完整");
  EXPECT_EQ(label->toolTip(), whole);
  EXPECT_TRUE(label->text().endsWith(u'…'));
  EXPECT_GE(label->font().pointSizeF(), 9);
  // The visible text, with its breaks and the final "…" removed, is a prefix of the whole caption.
  EXPECT_TRUE(whole.startsWith(QString(label->text()).remove(u'\n').chopped(1)));
}

// Qt's own texts come in Chinese, as the program loads them at start-up.
TEST_F(MainWindowTest, EditBoxContextMenusAreChinese) {
  for (const char* name : {"正文", "编辑框1"}) {
    SCOPED_TRACE(name);
    QWidget* edit = window_->findChild<QWidget*>(Q(name));
    ASSERT_NE(edit, nullptr);
    // The menu is created by the widget and freed here on each round.
    std::unique_ptr<QMenu> menu;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
      plain->setPlainText(Q("文字"));
      plain->selectAll();
      menu.reset(plain->createStandardContextMenu());
    } else if (auto* line = qobject_cast<QLineEdit*>(edit)) {
      menu.reset(line->createStandardContextMenu());
    }
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text().section(u'\t', 0, 0);  // without the shortcut
    }
    // Qt's own Simplified Chinese wording (it writes 撤消 for undo).
    EXPECT_EQ(texts, QStringList({Q("撤消(&U)"), Q("重做(&R)"), Q("剪切(&T)"), Q("复制(&C)"), Q("粘贴(&P)"), Q("删除"),
                                  Q("全选")}));
  }
}

}  // namespace
}  // namespace lirato

namespace lirato {
namespace {

// The real speech client behind the window: closing while the service keeps the job
// waiting ends the job at once and leaves no file.
TEST(MainWindowWithSpeechClient, ClosingWhileTheServiceStallsEndsTheJob) {
  // Transport trusts the test certificate authority, so the TLS token server is accepted.
  InitTransport({.caFile = testing::GetTestCertificates().caFile});
  // The token server answers each request with a JSON access token.
  testing::RecordingServer tokenServer(testing::RecordingServer::Options{.tls = true});
  tokenServer.SetResponder([](const testing::RecordedRequest&) {
    testing::ScriptedReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = R"({"access_token":"stall-token","expires_in":2592000})";
    return reply;
  });
  // The speech server accepts requests but never replies, keeping the job waiting inside its
  // request.
  testing::RecordingServer speechServer;
  speechServer.SetResponder([](const testing::RecordedRequest&) {
    testing::ScriptedReply reply;
    reply.neverReply = true;
    return reply;
  });

  TempDirectory dir;
  // No synthesize function is set, so the window's job talks to the two servers below.
  JobEnvironment environment;
  environment.outputFolder = dir.str();
  environment.tokenHost = Text(tokenServer.HostPort());
  environment.speechHost = Text(speechServer.HostPort());
  MainWindow window(std::move(environment));
  window.show();
  window.SetBodyText(Q("服务不回答的时候关闭窗口"));
  QTest::mouseClick(window.findChild<QPushButton*>(Q("按钮1")), Qt::LeftButton);
  // Waits until the job has sent its speech request and is stalled on it.
  ASSERT_TRUE(speechServer.WaitForRequests(1, std::chrono::milliseconds(kPatienceMs)));

  const auto begin = std::chrono::steady_clock::now();
  window.close();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  // The stalled job leaves nothing at all in the output folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace lirato
