#pragma once
// What a kit's work writes while the kits before it are still being reported: held in
// pieces, each with the stream it went to, until its turn comes. A line said once a
// command (a picture's conversion) is held with its key, so that only its first saying in
// the kits' order is passed on.

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

struct HeldPiece {
  bool Error = false;  // standard error, else standard output
  std::string Text;
  std::string Once;    // the key of a line said once a command; empty for any other
  bool Begins = false;  // the first piece of one saying of it
};

// What has been passed on to the command's console: the keys of the lines said once that
// it holds, and whether the one in progress is passed.
struct PassingOn {
  std::set<std::string> Told;
  bool Passing = true;
};

// Passes the pieces on to the console, leaving out a line said once whose key it holds.
void PassOn(const std::vector<HeldPiece>& pieces, PassingOn& state, Console& console);

// The pieces, and whom to wake when one comes; a sink shared between threads has a guard.
// Once its kit's turn has come, its pieces go straight on to Live.
struct HeldSink {
  std::vector<HeldPiece> Pieces;
  std::string Once;    // the key the pieces written now are held under
  bool Begun = false;  // a piece has been held under it
  std::mutex* Guard = nullptr;
  std::condition_variable* Changed = nullptr;
  Console* Live = nullptr;
  PassingOn* Passing = nullptr;  // Live's
};

void Hold(HeldSink& sink, bool error, std::string_view text);

class HeldBuffer : public std::streambuf {
public:
  HeldBuffer(HeldSink& sink, bool error) : sink_(sink), error_(error) {}

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
  HeldSink& sink_;
  bool error_;
};

// A console like the command's whose lines are held in Sink.
struct HeldConsole {
  explicit HeldConsole(const Console& like);
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;

  HeldSink Sink;
  HeldBuffer OutBuffer{Sink, false}, ErrorBuffer{Sink, true};
  std::ostream Out{&OutBuffer}, Error{&ErrorBuffer};
  Console Lines;
};

// Says through held what say writes, as a line said once a command under key.
template <typename Say>
void SayOnce(HeldConsole& held, const std::string& key, Say&& say) {
  held.Sink.Once = key;
  held.Sink.Begun = false;
  say(held.Lines);
  held.Sink.Once.clear();
}

// Holds pieces held elsewhere (what a picture's load said) in held as well.
void HoldAgain(const std::vector<HeldPiece>& pieces, HeldConsole& held);


}  // namespace kitcli
