/*
 * Collects a kit's output as pieces marked with their stream and, for a line said once, its key.
 * Text written to a HeldBuffer goes through Hold to HoldPiece, which stores it, or passes it on at
 * once when the sink has a Live console. PassOn writes pieces in order and uses the keys in
 * PassingOn to drop repeats.
 */
#include "velmora-kit/HeldOutput.h"

namespace kitcli {

namespace {

void HoldPiece(HeldSink& sink, HeldPiece piece) {
  std::unique_lock<std::mutex> held;
  // Locked before Live is read, so that a thread which sets Live under the same guard cannot leave
  // a piece behind in Pieces. Passing must be set along with Live.
  if (sink.Guard) held = std::unique_lock<std::mutex>(*sink.Guard);
  if (sink.Live) {
    PassOn({std::move(piece)}, *sink.Passing, *sink.Live);
    return;
  }
  sink.Pieces.push_back(std::move(piece));
  if (sink.Changed) sink.Changed->notify_all();
}

}  // namespace

void Hold(HeldSink& sink, bool error, std::string_view text) {
  if (text.empty()) return;
  // One saying may arrive in several pieces; only the first after SayOnce resets Begun is marked.
  const bool begins = !sink.Once.empty() && !sink.Begun;
  sink.Begun = sink.Begun || begins;
  HoldPiece(sink, {error, std::string(text), sink.Once, begins});
}

HeldBuffer::int_type HeldBuffer::overflow(int_type c) {
  // The buffer has no storage of its own, so an end-of-file argument leaves nothing to flush and
  // is answered with success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char one = traits_type::to_char_type(c);
  Hold(sink_, error_, {&one, 1});
  return c;
}

std::streamsize HeldBuffer::xsputn(const char* text, std::streamsize count) {
  Hold(sink_, error_, {text, std::size_t(count)});
  return count;
}

// Lines refers to Out and Error, so it has to stay declared after them.
HeldConsole::HeldConsole(const Console& like)
    : Lines{like.in, Out, Error, like.inDescriptor, nullptr, like.verbosity, like.dataOnOut, false} {}

void HoldAgain(const std::vector<HeldPiece>& pieces, HeldConsole& held) {
  // Goes past Hold so that the pieces keep their own keys and marks.
  for (const HeldPiece& piece : pieces) HoldPiece(held.Sink, piece);
}

void PassOn(const std::vector<HeldPiece>& pieces, PassingOn& state, Console& console) {
  for (const HeldPiece& piece : pieces) {
    // insert reports false for a key already told. The answer stays in state, because the later
    // pieces of a saying may come in another call.
    if (piece.Begins) state.Passing = state.Told.insert(piece.Once).second;
    if (!piece.Once.empty() && !state.Passing) continue;
    (piece.Error ? console.err : console.out) << piece.Text;
  }
  console.out.flush();
  console.err.flush();
}

}  // namespace kitcli
