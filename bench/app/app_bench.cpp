// Cost of one edit of a large body text: the whole text-changed handler (reading the edit
// box, GBK conversion with CR LF, the count caption, the snapshot) and its parts.
// LIRATO_BENCH_TINY=1 shrinks the text for a quick run.
#include <QPlainTextEdit>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/gbk_qstring.h"
#include "app/main_window.h"

namespace {

using lirato::MainWindow;

// A body of about bytes GBK bytes: Chinese sentences, some ASCII, a line break each.
QString BodyOfGbkBytes(qsizetype bytes) {
  const QString line = QStringLiteral("今天天气很好，我们一起去公园散步。Lirato 1.1 把文字变成语音。\n");
  const qsizetype lineBytes = lirato::BodyTextToGbk(line).length();
  QString body;
  body.reserve(bytes / lineBytes * line.size() + line.size());
  for (qsizetype done = 0; done < bytes; done += lineBytes) body += line;
  return body;
}

qsizetype BodyBytes() { return std::getenv("LIRATO_BENCH_TINY") ? 4 * 1024 : 1024 * 1024; }

std::unique_ptr<MainWindow> MakeWindow() {
  lirato::JobEnvironment environment;
  environment.synthesize = [](lirato::OutputFile&, const lirato::Text&, const lirato::SynthesisOptions&) {
    return lirato::SynthesisOutcome{};
  };
  return std::make_unique<MainWindow>(std::move(environment));
}

// Each iteration types one character at the end of the body or deletes it again.
void TypeAndDeleteAtEnd(benchmark::State& state, QPlainTextEdit* body) {
  QTextCursor cursor(body->document());
  cursor.movePosition(QTextCursor::End);
  bool insert = true;
  for (auto _ : state) {
    if (insert) {
      cursor.insertText(QStringLiteral("语"));
    } else {
      cursor.deletePreviousChar();
    }
    insert = !insert;
  }
}

// One character typed at the end of the body: the edit itself plus the whole handler.
void BM_TypeOneCharacter(benchmark::State& state) {
  auto window = MakeWindow();
  window->SetBodyText(BodyOfGbkBytes(BodyBytes()));
  auto* body = window->findChild<QPlainTextEdit*>(QStringLiteral("正文"));
  TypeAndDeleteAtEnd(state, body);
  state.counters["gbk_bytes"] = static_cast<double>(window->handOver().CopyBodyText().length());
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMillisecond);

// The edit alone, with the handler disconnected: what Qt costs without us.
void BM_TypeOneCharacterWithoutHandler(benchmark::State& state) {
  auto window = MakeWindow();
  window->SetBodyText(BodyOfGbkBytes(BodyBytes()));
  auto* body = window->findChild<QPlainTextEdit*>(QStringLiteral("正文"));
  QObject::disconnect(body, &QPlainTextEdit::textChanged, window.get(), nullptr);
  TypeAndDeleteAtEnd(state, body);
}
BENCHMARK(BM_TypeOneCharacterWithoutHandler)->Unit(benchmark::kMillisecond);

void BM_ReadEditBox(benchmark::State& state) {
  auto window = MakeWindow();
  window->SetBodyText(BodyOfGbkBytes(BodyBytes()));
  auto* body = window->findChild<QPlainTextEdit*>(QStringLiteral("正文"));
  for (auto _ : state) benchmark::DoNotOptimize(body->toPlainText());
}
BENCHMARK(BM_ReadEditBox)->Unit(benchmark::kMillisecond);

void BM_BodyTextToGbk(benchmark::State& state) {
  const QString body = BodyOfGbkBytes(BodyBytes());
  for (auto _ : state) benchmark::DoNotOptimize(lirato::BodyTextToGbk(body));
  state.SetBytesProcessed(state.iterations() * lirato::BodyTextToGbk(body).length());
}
BENCHMARK(BM_BodyTextToGbk)->Unit(benchmark::kMillisecond);

}  // namespace
