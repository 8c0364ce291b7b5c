// The saved game body as the play state restores it: mutated and truncated
// copies of a real body, and raw bytes. A refused body must leave the live
// game exactly as it was; an accepted one must save back to what it read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gameplay/map/MapMgr.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/resources/PlayerResources.h"

namespace {

std::vector<BYTE> SaveLive(const CPlayState& play) {
  std::vector<BYTE> buf(200000);
  BYTE* e = play.SaveGameData(buf.data(), buf.data() + buf.size());
  if (!e) __builtin_trap();
  buf.resize(static_cast<size_t>(e - buf.data()));
  return buf;
}

// A body of a small game: money, and a map of no plots.
const std::vector<BYTE>& BaseBody(const CPlayState& play) {
  static const std::vector<BYTE> s_Body = [&] {
    GetPlayerResources().Reset();
    GetPlayerResources().AddMoney(4321);
    GetPlayGame().nLevel = 4;
    return SaveLive(play);
  }();
  return s_Body;
}

void Check(CPlayState& play, const std::vector<BYTE>& body) {
  const std::vector<BYTE> before = SaveLive(play);
  CPlayState other;
  const BYTE* end = other.LoadGameData(body.data(), body.data() + body.size());
  if (!end) {
    if (SaveLive(play) != before) __builtin_trap();
    return;
  }
  if (end < body.data() || end > body.data() + body.size()) __builtin_trap();
  // What was accepted saves back to the bytes it read (names end at their
  // first zero, so compare what a second load and save give).
  const std::vector<BYTE> once = SaveLive(other);
  CPlayState again;
  if (!again.LoadGameData(once.data(), once.data() + once.size())) __builtin_trap();
  if (SaveLive(again) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CPlayState s_Play;
  const std::vector<BYTE>& base = BaseBody(s_Play);
  if (size >= 1 && (data[0] & 1)) {
    // A copy of the real body cut short and patched: bytes 1-4 give the
    // length kept, then (offset low, offset high, offset top, value) patches.
    std::vector<BYTE> body = base;
    if (size >= 5) {
      uint32_t n = 0;
      std::memcpy(&n, data + 1, 4);
      body.resize(n % (base.size() + 1));
    }
    for (size_t i = 5; i + 4 <= size && !body.empty(); i += 4) {
      const size_t at = (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16)) % body.size();
      body[at] = data[i + 3];
    }
    Check(s_Play, body);
  } else {
    Check(s_Play, std::vector<BYTE>(data, data + size));
  }
  // Back to the base game for the next input.
  CPlayState reset;
  if (!reset.LoadGameData(base.data(), base.data() + base.size())) __builtin_trap();
  return 0;
}
