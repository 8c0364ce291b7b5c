// ANI parser, a player running the parsed animation on a sprite, and the
// player's saved state read back from arbitrary bytes.
#include <cstdint>
#include <vector>

#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/Sprites/LogicStream.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {
// Claims indexes 0 to 3 but has a null frame for each, so the sprite and player run without any
// picture.
struct Set : CSpriteFrameSet {
  std::string GetSetName() const override { return "S"; }
  int GetFirstIndex() const override { return 0; }
  int GetLastIndex() const override { return 3; }
  CSpriteFrame* GetFrameAt(int) const override { return nullptr; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CAniMgr mgr;
  auto ani = std::make_unique<CAni>();
  const bool parsed = ani->Parse(nullptr, data, size, 0);
  // A refused parse must leave no frames behind.
  if (!parsed && !ani->m_frames.empty()) __builtin_trap();
  Set set;
  CSprite sprite;
  sprite.SetImageFromSet(&set, 0);
  CAniPlayer player(&mgr);
  player.BindSprite(&sprite);
  if (parsed) {
    // The manager takes ani over here, so it must not be used afterwards.
    mgr.AddAni("A", std::move(ani));
    player.Bind("A", true);
    for (int i = 0; i < 64; ++i) player.Update(static_cast<DWORD>(i * 7));
  }
  // The same bytes serve as saved state even when the parse failed; the player then has a sprite
  // but no animation bound.
  CQorMemStream in(std::vector<uint8_t>(data, data + size));
  if (player.HandleMessage(&in, LOGIC_MSG_LOAD, 0, 0))
    for (int i = 0; i < 16; ++i) player.Update(5);
  return 0;
}
