// bench-deps: zuv_ddrawmgr sdl2 pixman
// Our software blits against SDL_BlitSurface (plain and RLE) and pixman on the
// same generated inputs: opaque copy, colour-keyed sprites, constant
// translucency, per-pixel alpha, additive and fill, at 32 and 16 bits, for a
// whole 1024 x 768 frame and for 200 sprites of 64 x 64; then a play-like frame
// that gives every implementation the same work. The outputs of every case are
// compared first; every timing is the median of several runs, with the spread;
// the ratio table comes last.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/core/backend.h"
#include "platform/ddraw/ddraw.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

// kPanels must not exceed kSprites, because PanelRect reads the first kPanels sprite positions.
// Sprites and panels must stay smaller than the frame, since positions are taken modulo the
// difference.
constexpr int kW = 1024, kH = 768, kSprite = 64, kSprites = 200, kPanels = 20, kPanelW = 200, kPanelH = 100;
constexpr int kRepetitions = 5;
// The key in both layouts: full red and blue, no green. FillRandom writes it into the holes and
// keeps random pixels off it.
constexpr DWORD kMagenta32 = 0x00FF00FF;
constexpr WORD kMagenta16 = 0xF81F;

// Top left corner of a sprite, drawn in SetUpSide so that the whole sprite lies inside the frame
// and no blit needs clipping.
struct Pos {
  int x, y;
};

// One depth's inputs in all three forms.
struct Side {
  int depth = 32;
  CDirectDrawMgr mgr;
  // ours
  CDirSurf *dst = nullptr, *frame = nullptr, *frameKeyed = nullptr, *frameMasked = nullptr;
  CDirSurf *sprite = nullptr, *spriteKeyed = nullptr, *spriteMasked = nullptr, *panel = nullptr;
  // SDL
  SDL_Surface *sDst = nullptr, *sFrame = nullptr, *sFrameKeyed = nullptr, *sFrameRle = nullptr, *sFrameAlpha = nullptr;
  SDL_Surface *sSprite = nullptr, *sSpriteKeyed = nullptr, *sSpriteRle = nullptr, *sSpriteAlpha = nullptr;
  SDL_Surface* sPanel = nullptr;
  // pixman
  pixman_image_t *pDst = nullptr, *pFrame = nullptr, *pSprite = nullptr, *pFrameMask = nullptr, *pSpriteMask = nullptr;
  pixman_image_t* pSolid = nullptr;
  // pixman has no colour key: the keyed sprite is drawn through a mask that is 0 on the key.
  pixman_image_t *pSpriteKeyed = nullptr, *pSpriteKeyMask = nullptr, *pPanel = nullptr;
  pixman_image_t *pFrameMasked = nullptr, *pSpriteMasked = nullptr;  // the pixels under the masks
  // Backs pSpriteKeyMask, which points straight into it: resizing the vector after SetUpSide would
  // leave that image with a dangling pointer.
  std::vector<BYTE> keyMask;
  std::vector<Pos> positions;
};

// Index 0 holds the 32-bit side, index 1 the 16-bit side. Both live for the whole run, because the
// checks and timings take turns between the depths.
Side g_sides[2];

Side& SideFor(int depth) { return g_sides[depth == 16 ? 1 : 0]; }

// Gives the surface's own memory, not a copy, with the pitch in bytes. Step rows by the pitch and
// not by the width, as rows may carry padding.
BYTE* Bits(CDirSurf* s, int* pitch) {
  const qwin::DDrawSurfaceData* d = s->GetSurface()->Data();
  *pitch = d->pitch;
  return d->bits;
}

// Random pixels, a quarter of them magenta (the key), and a random mask.
void FillRandom(CDirSurf* s, bool withKeyHoles) {
  int pitch;
  BYTE* b = Bits(s, &pitch);
  for (int y = 0; y < s->GetHeight(); ++y)
    for (int x = 0; x < s->GetWidth(); ++x) {
      // Holes are 8 x 8 cells on diagonals, so a row alternates 8 key pixels with 24 others. For
      // example, x = 8, y = 24 gives 1 + 3 = 4, a hole; x = 16, y = 24 gives 5, none.
      bool hole = withKeyHoles && ((x / 8 + y / 8) % 4 == 0);
      if (s->GetBitsPerPixel() == 16) {
        // Doubling leaves the low bit 0, so a second draw supplies it.
        WORD v = hole ? kMagenta16 : static_cast<WORD>(QorRand() * 2 + (QorRand() & 1));
        // A random pixel that happens to equal the key is moved one step of blue away; otherwise
        // the keyed blits would drop pixels outside the holes.
        if (v == kMagenta16 && !hole) v ^= 1;
        std::memcpy(b + y * pitch + x * 2, &v, 2);
      } else {
        DWORD v = hole ? kMagenta32 : ((QorRand() & 255) << 16) | ((QorRand() & 255) << 8) | (QorRand() & 255);
        if (v == kMagenta32 && !hole) v ^= 1;
        std::memcpy(b + y * pitch + x * 4, &v, 4);
      }
    }
}

// Makes one of our surfaces at the side's depth. The fill and the mask both draw from the one
// random sequence, so changing the order of the Make calls changes the pixels of those that
// follow. A surface that can't be created ends the program, as nothing could be compared without
// it.
CDirSurf* Make(Side& s, int w, int h, bool holes, bool keyed, bool masked) {
  CDirSurf* surf = s.mgr.CreateSurface(w, h, 0, 0, -1);
  if (!surf) std::abort();
  FillRandom(surf, holes);
  if (keyed) surf->SetColorKey(s.depth == 16 ? kMagenta16 : kMagenta32);
  if (masked) {
    surf->CreateAlphaMask(0);
    BYTE* m = surf->GetAlphaMask();
    // The mask holds one byte a pixel with no padding between rows, so a flat index over w * h
    // covers it.
    for (int i = 0; i < w * h; ++i) m[i] = static_cast<BYTE>(QorRand());
  }
  return surf;
}

// Copies a surface into a new SDL surface, so SDL draws from the same pixels but into memory of
// its own. With withAlpha the surface must already have an alpha mask, which is read for every
// pixel.
SDL_Surface* ToSdl(CDirSurf* s, bool withAlpha) {
  int pitch;
  BYTE* b = Bits(s, &pitch);
  Uint32 fmt = s->GetBitsPerPixel() == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
  if (withAlpha) fmt = SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* out =
      SDL_CreateRGBSurfaceWithFormat(0, s->GetWidth(), s->GetHeight(), withAlpha ? 32 : s->GetBitsPerPixel(), fmt);
  for (int y = 0; y < s->GetHeight(); ++y) {
    BYTE* row = static_cast<BYTE*>(out->pixels) + y * out->pitch;
    if (!withAlpha) {
      // Row by row, because the two surfaces may have different pitches.
      std::memcpy(row, b + y * pitch, static_cast<size_t>(s->GetWidth()) * (s->GetBitsPerPixel() / 8));
      continue;
    }
    // A 32-bit copy whose alpha is the surface's mask (16-bit sources widened).
    for (int x = 0; x < s->GetWidth(); ++x) {
      DWORD v;
      if (s->GetBitsPerPixel() == 16) {
        WORD p;
        std::memcpy(&p, b + y * pitch + x * 2, 2);
        // Each channel moves to the top of its byte and the low bits stay 0: white, 0xFFFF,
        // becomes 0xF8FCF8.
        v = ((p >> 11) << 19) | (((p >> 5) & 63) << 10) | ((p & 31) << 3);
      } else {
        std::memcpy(&v, b + y * pitch + x * 4, 4);
      }
      v = (v & 0xFFFFFF) | (DWORD(s->GetAlphaMask()[y * s->GetWidth() + x]) << 24);
      std::memcpy(row + x * 4, &v, 4);
    }
  }
  // SDL gives surfaces with an alpha channel the blend mode by default. Plain copying is the
  // common starting state, and RunOnce turns blending on for the cases that need it.
  SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
  return out;
}

// Wraps the surface's pixels without copying them. The surface must therefore outlive the image,
// and whatever pixman draws into pDst lands in s.dst itself.
pixman_image_t* ToPixman(CDirSurf* s) {
  int pitch;
  BYTE* b = Bits(s, &pitch);
  return pixman_image_create_bits(s->GetBitsPerPixel() == 16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, s->GetWidth(),
                                  s->GetHeight(), reinterpret_cast<uint32_t*>(b), pitch);
}

pixman_image_t* MaskToPixman(CDirSurf* s) {
  // a8 rows are padded to 4 bytes; the surface widths here are multiples of 4.
  return pixman_image_create_bits(PIXMAN_a8, s->GetWidth(), s->GetHeight(),
                                  reinterpret_cast<uint32_t*>(s->GetAlphaMask()), s->GetWidth());
}

// Builds one depth's inputs: first our surfaces with random contents, then the SDL copies, then
// the pixman images over our memory. The order matters, since the last two are made from the
// finished pixels, keys and masks.
void SetUpSide(int depth) {
  Side& s = SideFor(depth);
  s.depth = depth;
  // The mode is set before the manager is created and the display format read, so that this side's
  // surfaces come out at its depth.
  qwin::SetDesktopModeForTests({kW, kH, depth});
  if (!s.mgr.Create(reinterpret_cast<HWND>(1), nullptr, 0, 0, 0, DDSCL_NORMAL)) std::abort();
  s.mgr.ReadDisplayFormat();
  // A fixed seed for each depth gives the same pixels, masks and positions in every run, so
  // results can be compared between runs.
  QorSrand(20240611u + depth);
  s.dst = Make(s, kW, kH, false, false, false);
  s.frame = Make(s, kW, kH, false, false, false);
  s.frameKeyed = Make(s, kW, kH, true, true, false);
  s.frameMasked = Make(s, kW, kH, false, false, true);
  s.sprite = Make(s, kSprite, kSprite, false, false, false);
  s.spriteKeyed = Make(s, kSprite, kSprite, true, true, false);
  s.spriteMasked = Make(s, kSprite, kSprite, false, false, true);
  s.panel = Make(s, kPanelW, kPanelH, false, false, false);
  // The remainders leave room for the sprite: x is at most 959, so its right edge is at most 1023,
  // and y is at most 703.
  for (int i = 0; i < kSprites; ++i) s.positions.push_back({QorRand() % (kW - kSprite), QorRand() % (kH - kSprite)});

  const Uint32 key = depth == 16 ? kMagenta16 : kMagenta32;
  s.sDst = ToSdl(s.dst, false);
  s.sFrame = ToSdl(s.frame, false);
  s.sFrameKeyed = ToSdl(s.frameKeyed, false);
  SDL_SetColorKey(s.sFrameKeyed, SDL_TRUE, key);
  // The RLE surfaces are second copies of the keyed pixels, because the RLE setting belongs to the
  // surface and the plain keyed case must keep running without it.
  s.sFrameRle = ToSdl(s.frameKeyed, false);
  SDL_SetColorKey(s.sFrameRle, SDL_TRUE, key);
  SDL_SetSurfaceRLE(s.sFrameRle, 1);
  s.sFrameAlpha = ToSdl(s.frameMasked, true);
  s.sSprite = ToSdl(s.sprite, false);
  s.sSpriteKeyed = ToSdl(s.spriteKeyed, false);
  SDL_SetColorKey(s.sSpriteKeyed, SDL_TRUE, key);
  s.sSpriteRle = ToSdl(s.spriteKeyed, false);
  SDL_SetColorKey(s.sSpriteRle, SDL_TRUE, key);
  SDL_SetSurfaceRLE(s.sSpriteRle, 1);
  s.sSpriteAlpha = ToSdl(s.spriteMasked, true);
  s.sPanel = ToSdl(s.panel, false);

  s.pDst = ToPixman(s.dst);
  s.pFrame = ToPixman(s.frame);
  s.pSprite = ToPixman(s.sprite);
  s.pFrameMask = MaskToPixman(s.frameMasked);
  s.pSpriteMask = MaskToPixman(s.spriteMasked);
  // pixman colours have 16 bits a channel. As a mask only the alpha counts, and 0x7F7F of 0xFFFF
  // is 127 / 255, the same strength as the SDL alpha 127.
  pixman_color_t half = {0, 0, 0, 0x7F7F};
  s.pSolid = pixman_image_create_solid_fill(&half);
  s.pSpriteKeyed = ToPixman(s.spriteKeyed);
  s.pFrameMasked = ToPixman(s.frameMasked);
  s.pSpriteMasked = ToPixman(s.spriteMasked);
  s.pPanel = ToPixman(s.panel);
  // Starts fully opaque; the loop below clears the key pixels to 0.
  s.keyMask.assign(static_cast<size_t>(kSprite) * kSprite, 255);
  {
    int pitch;
    const BYTE* b = Bits(s.spriteKeyed, &pitch);
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) {
        // Cleared first because at 16 bits only two of the four bytes are copied, and the
        // comparison with the key reads all four.
        DWORD v = 0;
        std::memcpy(&v, b + y * pitch + x * (depth / 8), depth / 8);
        if (v == key) s.keyMask[static_cast<size_t>(y) * kSprite + x] = 0;
      }
  }
  s.pSpriteKeyMask =
      pixman_image_create_bits(PIXMAN_a8, kSprite, kSprite, reinterpret_cast<uint32_t*>(s.keyMask.data()), kSprite);
}

// The values index kCaseNames and travel as benchmark arguments into the names that PrintTable
// looks up, so a new case needs a name in the same place and must stand before kCaseCount.
enum Case { kCopy, kKey, kConst, kAlpha, kAdd, kFill, kCaseCount };
const char* kCaseNames[] = {"opaque copy", "colour key", "translucent", "per-pixel alpha", "additive", "fill"};
// kOurs is told apart from the peers when the best peer is sought, and PrintTable has a fixed
// column for each value.
enum Impl { kOurs, kSdl, kSdlRle, kPixman, kImplCount };

// Runs one case once: the frame (sprites == false) or all sprite positions.
bool RunOnce(Side& s, Case c, Impl impl, bool sprites) {
  const int n = sprites ? kSprites : 1;
  for (int i = 0; i < n; ++i) {
    int x = sprites ? s.positions[i].x : 0, y = sprites ? s.positions[i].y : 0;
    int w = sprites ? kSprite : kW, h = sprites ? kSprite : kH;
    RECT dr = {x, y, x + w, y + h};
    // Built anew for each position, because SDL_BlitSurface writes the clipped rectangle back into
    // it.
    SDL_Rect sr = {x, y, w, h};
    switch (impl) {
      case kOurs:
        switch (c) {
          case kCopy: s.dst->BltFast(x, y, sprites ? s.sprite : s.frame, nullptr, DDBLTFAST_WAIT); break;
          case kKey:
            s.dst->BltFast(x, y, sprites ? s.spriteKeyed : s.frameKeyed, nullptr,
                           DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
            break;
          // 128 of 256 is one half; the peers use 127 of 255, about 0.498, so small differences
          // from rounding and scale are expected in the check.
          case kConst: s.dst->BltTranslucent(&dr, sprites ? s.sprite : s.frame, nullptr, 128, nullptr); break;
          case kAlpha: s.dst->BltAlphaMasked(&dr, sprites ? s.spriteMasked : s.frameMasked, nullptr, 0); break;
          case kAdd: s.dst->BltAdditive(&dr, sprites ? s.sprite : s.frame, nullptr, nullptr); break;
          case kFill: s.dst->FillRect(&dr, 0x123456); break;
          default: break;
        }
        break;
      case kSdl:
      case kSdlRle: {
        SDL_Surface* src = nullptr;
        switch (c) {
          case kCopy:
            src = sprites ? s.sSprite : s.sFrame;
            // The plain frame and sprite serve the copy, translucent and additive cases alike, so
            // each case sets the blend mode it needs.
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
            break;
          case kKey:
            src = impl == kSdlRle ? (sprites ? s.sSpriteRle : s.sFrameRle) : (sprites ? s.sSpriteKeyed : s.sFrameKeyed);
            break;
          case kConst:
            src = sprites ? s.sSprite : s.sFrame;
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceAlphaMod(src, 127);
            break;
          case kAlpha:
            src = sprites ? s.sSpriteAlpha : s.sFrameAlpha;
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
            break;
          case kAdd:
            src = sprites ? s.sSprite : s.sFrame;
            SDL_SetSurfaceAlphaMod(src, 255);
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_ADD);
            break;
          // Fills directly and goes on to the next position; src is still null here, so the blit
          // below must not be reached.
          case kFill: SDL_FillRect(s.sDst, &sr, 0x123456); continue;
          default: break;
        }
        if (impl == kSdlRle && c != kKey) return false;
        SDL_BlitSurface(src, nullptr, s.sDst, &sr);
        // Puts the shared surfaces back to a plain copy at full alpha, so that the state of a
        // blend can't leak into a later case.
        if (c == kConst || c == kAdd) {
          SDL_SetSurfaceAlphaMod(src, 255);
          SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        }
        break;
      }
      case kPixman:
        switch (c) {
          case kCopy:
            pixman_image_composite32(PIXMAN_OP_SRC, sprites ? s.pSprite : s.pFrame, nullptr, s.pDst, 0, 0, 0, 0, x, y,
                                     w, h);
            break;
          case kConst:
            // The x8r8g8b8 or r5g6b5 source counts as opaque, so the mask alone sets the strength:
            // source x 127 / 255 plus destination x 128 / 255.
            pixman_image_composite32(PIXMAN_OP_OVER, sprites ? s.pSprite : s.pFrame, s.pSolid, s.pDst, 0, 0, 0, 0, x, y,
                                     w, h);
            break;
          case kAlpha:
            pixman_image_composite32(PIXMAN_OP_OVER, sprites ? s.pSpriteMasked : s.pFrameMasked,
                                     sprites ? s.pSpriteMask : s.pFrameMask, s.pDst, 0, 0, 0, 0, x, y, w, h);
            break;
          case kAdd:
            pixman_image_composite32(PIXMAN_OP_ADD, sprites ? s.pSprite : s.pFrame, nullptr, s.pDst, 0, 0, 0, 0, x, y,
                                     w, h);
            break;
          case kFill: {
            int pitch;
            BYTE* b = Bits(s.dst, &pitch);
            // pixman_fill takes its stride in 32-bit words, hence the pitch in bytes divided by 4,
            // at 16 bits too.
            pixman_fill(reinterpret_cast<uint32_t*>(b), pitch / 4, s.depth, x, y, w, h, 0x123456);
            break;
          }
          default: return false;  // no colour key in pixman
        }
        break;
      default: return false;
    }
  }
  return true;
}

void BM_Blit(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const Case c = static_cast<Case>(state.range(1));
  const Impl impl = static_cast<Impl>(state.range(2));
  const bool sprites = state.range(3) != 0;
  Side& s = SideFor(depth);
  // One run outside the timed loop finds out whether the implementation offers the case. It also
  // takes first-use work, such as SDL's RLE encoding on the first blit, out of the timing.
  if (!RunOnce(s, c, impl, sprites)) {
    state.SkipWithError("not offered");
    return;
  }
  for (auto _ : state) RunOnce(s, c, impl, sprites);
}

// The play-like frame: background copy, 200 keyed sprites, 20 translucent
// 200 x 100 panels; every implementation does all of it.
enum PlayImpl { kPlayOurs, kPlaySdl, kPlayPixman, kPlayCount };

// Reuses the sprite positions, wrapped so that a whole panel fits in the frame. Position (900,
// 700) gives 900 % 824 = 76 and 700 % 668 = 32, so the panel covers 76 to 276 across and 32 to 132
// down.
RECT PanelRect(const Side& s, int i) {
  RECT r = {s.positions[i].x % (kW - kPanelW), s.positions[i].y % (kH - kPanelH), 0, 0};
  r.right = r.left + kPanelW;
  r.bottom = r.top + kPanelH;
  return r;
}

// Every implementation draws the background first, then the sprites, then the panels. The order
// must stay the same in all three, since the panels blend with what already lies under them.
void PlayFrame(Side& s, PlayImpl impl) {
  switch (impl) {
    case kPlayOurs:
      s.dst->BltFast(0, 0, s.frame, nullptr, DDBLTFAST_WAIT);
      for (const Pos& p : s.positions)
        s.dst->BltFast(p.x, p.y, s.spriteKeyed, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
      for (int i = 0; i < kPanels; ++i) {
        RECT r = PanelRect(s, i);
        s.dst->BltTranslucent(&r, s.panel, nullptr, 128, nullptr);
      }
      return;
    case kPlaySdl: {
      SDL_SetSurfaceBlendMode(s.sFrame, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(s.sFrame, nullptr, s.sDst, nullptr);
      for (const Pos& p : s.positions) {
        SDL_Rect r = {p.x, p.y, kSprite, kSprite};
        // SDL draws the keyed sprites from the RLE copy, whose encoding lets it skip runs of key
        // pixels without testing each one.
        SDL_BlitSurface(s.sSpriteRle, nullptr, s.sDst, &r);
      }
      // The panel surface is used only in this frame, so its blend state need not be put back
      // afterwards.
      SDL_SetSurfaceBlendMode(s.sPanel, SDL_BLENDMODE_BLEND);
      SDL_SetSurfaceAlphaMod(s.sPanel, 127);
      for (int i = 0; i < kPanels; ++i) {
        const RECT pr = PanelRect(s, i);
        SDL_Rect r = {pr.left, pr.top, kPanelW, kPanelH};
        SDL_BlitSurface(s.sPanel, nullptr, s.sDst, &r);
      }
      return;
    }
    case kPlayPixman:
      pixman_image_composite32(PIXMAN_OP_SRC, s.pFrame, nullptr, s.pDst, 0, 0, 0, 0, 0, 0, kW, kH);
      // Where the mask is 0 the destination stays as it is, and where it is 255 the opaque source
      // replaces it, which gives the effect of a colour key.
      for (const Pos& p : s.positions)
        pixman_image_composite32(PIXMAN_OP_OVER, s.pSpriteKeyed, s.pSpriteKeyMask, s.pDst, 0, 0, 0, 0, p.x, p.y,
                                 kSprite, kSprite);
      for (int i = 0; i < kPanels; ++i) {
        const RECT r = PanelRect(s, i);
        pixman_image_composite32(PIXMAN_OP_OVER, s.pPanel, s.pSolid, s.pDst, 0, 0, 0, 0, r.left, r.top, kPanelW,
                                 kPanelH);
      }
      return;
    default: return;
  }
}

void BM_PlayFrame(benchmark::State& state) {
  Side& s = SideFor(static_cast<int>(state.range(0)));
  const auto impl = static_cast<PlayImpl>(state.range(1));
  for (auto _ : state) PlayFrame(s, impl);
}

// Channels of a pixel widened to 8 bits.
void Channels(const BYTE* p, int depth, int* c) {
  if (depth == 16) {
    WORD v;
    std::memcpy(&v, p, 2);
    c[0] = ((v >> 11) & 31) << 3;
    c[1] = ((v >> 5) & 63) << 2;
    c[2] = (v & 31) << 3;
    return;
  }
  c[0] = p[2];
  c[1] = p[1];
  c[2] = p[0];
}

// pixels counts the places where at least one channel differs; maxChannel is the largest
// difference of a single channel, on the 8-bit scale of Channels.
struct Diff {
  long pixels = 0;
  int maxChannel = 0;
};

// Compares a whole frame. a is a Snapshot, packed without padding, while b is live surface memory
// with its own pitch; both must have the given depth.
Diff Compare(const std::vector<BYTE>& a, const BYTE* b, int bPitch, int depth) {
  Diff d;
  const int bpp = depth / 8;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int ca[3], cb[3];
      Channels(&a[(static_cast<size_t>(y) * kW + x) * bpp], depth, ca);
      Channels(b + static_cast<size_t>(y) * bPitch + static_cast<size_t>(x) * bpp, depth, cb);
      int m = 0;
      for (int i = 0; i < 3; ++i) m = std::max(m, std::abs(ca[i] - cb[i]));
      if (m) ++d.pixels;
      d.maxChannel = std::max(d.maxChannel, m);
    }
  return d;
}

// Copies a frame-sized surface into packed rows. CheckAgreement needs a real copy, because pixman
// draws into the same s.dst that holds our result and would overwrite it.
std::vector<BYTE> Snapshot(CDirSurf* surf) {
  int pitch;
  const BYTE* b = Bits(surf, &pitch);
  const size_t row = static_cast<size_t>(kW) * (surf->GetBitsPerPixel() / 8);
  std::vector<BYTE> out(row * kH);
  for (int y = 0; y < kH; ++y) std::memcpy(&out[row * y], b + static_cast<size_t>(y) * pitch, row);
  return out;
}

// Both destinations start as the opaque frame.
void ResetDestinations(Side& s) {
  int dp, fp;
  BYTE* d = Bits(s.dst, &dp);
  const BYTE* f = Bits(s.frame, &fp);
  const size_t row = static_cast<size_t>(kW) * (s.depth / 8);
  for (int y = 0; y < kH; ++y) {
    std::memcpy(d + static_cast<size_t>(y) * dp, f + static_cast<size_t>(y) * fp, row);
    std::memcpy(static_cast<BYTE*>(s.sDst->pixels) + static_cast<size_t>(y) * s.sDst->pitch,
                f + static_cast<size_t>(y) * fp, row);
  }
}

// Where the formulas differ from a peer's, and how.
const char* FormulaNote(Case c, int depth) {
  switch (c) {
    case kConst:
      return depth == 16 ? "ours: 32 levels through the 16-bit tables, green from its top 5 bits; SDL alpha 127, "
                           "pixman mask 0x7F7F"
                         : "ours: translucency 128 of 256; SDL alpha 127 of 255, pixman mask 0x7F7F";
    case kAlpha:
      return depth == 16 ? "ours: 32 levels ((255 - m) >> 3), green from its top 5 bits, m = 0 skips and 255 copies; "
                           "peers: 8-bit alpha"
                         : "ours: (s x (m + 1) + d x (256 - m)) >> 8, m = 0 skips, 255 copies; peers: m / 255";
    default: return "";
  }
}

// Runs each case at one depth and prints how far the peers' pixels are from ours. Ours goes first
// and is kept as a snapshot, then SDL draws into its own surface, and s.dst is reset before pixman
// draws into it. Differences are reported and don't stop the run.
void CheckAgreement(int depth) {
  Side& s = SideFor(depth);
  for (int c = 0; c < kCaseCount; ++c) {
    for (bool sprites : {false, true}) {
      ResetDestinations(s);
      RunOnce(s, static_cast<Case>(c), kOurs, sprites);
      const std::vector<BYTE> ours = Snapshot(s.dst);
      char sdl[64], pix[64];
      RunOnce(s, static_cast<Case>(c), kSdl, sprites);
      Diff ds = Compare(ours, static_cast<BYTE*>(s.sDst->pixels), s.sDst->pitch, depth);
      ResetDestinations(s);
      // For a case pixman doesn't offer, s.dst still holds the reset frame; the comparison below
      // then means nothing, and the flag keeps it out of the output.
      const bool pixmanOffered = RunOnce(s, static_cast<Case>(c), kPixman, sprites);
      int pitch = 0;
      const BYTE* after = Bits(s.dst, &pitch);
      Diff dp = Compare(ours, after, pitch, depth);
      auto text = [](char* out, const Diff& d) {
        if (!d.pixels)
          std::snprintf(out, 64, "same");
        else
          std::snprintf(out, 64, "%ld px differ, max %d", d.pixels, d.maxChannel);
      };
      text(sdl, ds);
      if (pixmanOffered)
        text(pix, dp);
      else
        std::snprintf(pix, sizeof pix, "not offered");
      std::printf("check %2d-bit %-16s %-7s vs SDL: %-26s vs pixman: %-26s %s\n", depth, kCaseNames[c],
                  sprites ? "sprites" : "frame", sdl, pix, FormulaNote(static_cast<Case>(c), depth));
    }
  }
  // Leaves both destinations as the opaque frame for whatever runs next.
  ResetDestinations(s);
}

// Collects every repetition's time and prints the ratio table after the run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  // Nanoseconds of processor time per iteration, one entry for each run, keyed by the benchmark
  // name without its option suffixes.
  std::map<std::string, std::vector<double>> ns;
  // Every repetition is kept; the console shows only the aggregates.
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate || r.error_occurred) shown.push_back(r);
      if (r.error_occurred || r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name();
      // The library appends options such as the minimum time to the name. Cutting them off turns
      // BM_Blit/32/0/1/0/min_time:0.050 into BM_Blit/32/0/1/0, the form that Name builds. Runs
      // registered under the same name in different rounds thus gather under one key.
      for (const char* tail : {"/min_time:", "/repeats:"}) {
        const size_t at = name.find(tail);
        if (at != std::string::npos) name.erase(at);
      }
      // The accumulated time is in seconds for all iterations together: 0.05 s over 100 iterations
      // is 500000 ns each.
      ns[name].push_back(r.cpu_accumulated_time * 1e9 / static_cast<double>(r.iterations));
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
};

// A negative median means that there was no measurement; Cell prints it as a dash and PrintTable
// leaves it out of the best peer.
struct Timing {
  double median = -1, low = 0, high = 0;
};

// Sorts a copy, so the reporter's lists keep the order of the runs. With five values the median is
// the third; with an even count it is the mean of the middle two.
Timing Of(const TableReporter& rep, const std::string& name) {
  Timing t;
  auto it = rep.ns.find(name);
  if (it == rep.ns.end() || it->second.empty()) return t;
  std::vector<double> v = it->second;
  std::sort(v.begin(), v.end());
  t.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  t.low = v.front();
  t.high = v.back();
  return t;
}

// Must match the order of the arguments given at registration in main: depth, case,
// implementation, sprites. A mismatch would find no times and show as dashes.
std::string Name(int depth, int c, int impl, int sprites) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "BM_Blit/%d/%d/%d/%d", depth, c, impl, sprites);
  return buf;
}

// Median in microseconds, and the spread (lowest .. highest) in percent of it.
const char* Cell(const Timing& t) {
  // Eight buffers used in turn let one printf hold several cells at once; a table row needs four.
  // A returned pointer is good until eight more calls have been made.
  static char b[8][32];
  static int k = 0;
  char* out = b[k++ & 7];
  if (t.median < 0)
    std::snprintf(out, 32, "%16s", "-");
  else
    std::snprintf(out, 32, "%8.1f %+3.0f/%+3.0f%%", t.median / 1000.0, (t.low / t.median - 1) * 100,
                  (t.high / t.median - 1) * 100);
  return out;
}

void PrintTable(const TableReporter& rep) {
  std::printf(
      "\nBlit ratio table: processor time, median of %d runs in microseconds, spread lowest/highest in "
      "%% of it\n",
      kRepetitions);
  std::printf("%-6s %-16s %-7s %16s %16s %16s %16s %7s  %s\n", "depth", "case", "size", "ours", "SDL", "SDL RLE",
              "pixman", "ratio", "work of ours");
  for (int depth : {32, 16})
    for (int sprites : {0, 1})
      for (int c = 0; c < kCaseCount; ++c) {
        Timing t[kImplCount];
        double best = 0;
        for (int i = 0; i < kImplCount; ++i) {
          t[i] = Of(rep, Name(depth, c, i, sprites));
          // Keeps the fastest peer that was measured; 0 stands for none yet. With SDL at 150,
          // pixman at 125 and ours at 100, the ratio is 100 / 125 = 0.80.
          if (i != kOurs && t[i].median > 0 && (best == 0 || t[i].median < best)) best = t[i].median;
        }
        // Marks the 16-bit blends where our code works with fewer levels than the peers, so that a
        // good ratio there isn't read as the same work done faster.
        const bool reduced = depth == 16 && (c == kConst || c == kAlpha);
        std::printf("%-6d %-16s %-7s %s %s %s %s %7.2f  %s\n", depth, kCaseNames[c], sprites ? "200x64" : "frame",
                    Cell(t[kOurs]), Cell(t[kSdl]), Cell(t[kSdlRle]), Cell(t[kPixman]),
                    best > 0 && t[kOurs].median > 0 ? t[kOurs].median / best : 0,
                    reduced ? "less: 32 levels, 5-bit green" : "");
      }
  for (int depth : {32, 16}) {
    Timing t[kPlayCount];
    double best = 0;
    for (int i = 0; i < kPlayCount; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "BM_PlayFrame/%d/%d", depth, i);
      t[i] = Of(rep, name);
      if (i != kPlayOurs && t[i].median > 0 && (best == 0 || t[i].median < best)) best = t[i].median;
    }
    std::printf("%-6d %-16s %-7s %s %s %16s %s %7.2f  %s\n", depth, "play-like frame", "frame", Cell(t[kPlayOurs]),
                Cell(t[kPlaySdl]), "-", Cell(t[kPlayPixman]), best > 0 ? t[kPlayOurs].median / best : 0,
                depth == 16 ? "panels: 32 levels, 5-bit green" : "");
  }
  std::printf(
      "(ratio = ours / fastest peer, medians of %d interleaved rounds; below 1 is faster; blit level %s;\n"
      " row loops that ran: %s)\n",
      kRepetitions, GetBlitLevelName(GetBlitLevel()),
      BlitRowsUseAvx2() ? "AVX2, 8 pixels a step (32-bit keyed, alpha, translucent, additive rows), SSE2 "
                          "and plain for 16-bit, the rest and the row ends"
                        : "SSE2 and plain (no AVX2 on this processor)");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TESSARINE_BACKEND", "headless", 1);
  // The kernels are measured: a repeated copy must not be skipped as unchanged.
  qwin::SetRegionTracking(false);
  // This program has a main of its own, so SDL is told not to expect its entry point. The surface
  // and blit calls used here need no SDL_Init.
  SDL_SetMainReady();
  SetUpSide(32);
  SetUpSide(16);
  // The 16-bit side was made last; the blends read the layout of the display in use.
  for (int depth : {32, 16}) {
    // The display layout is shared by both sides, so it must be switched to the depth about to be
    // checked, and read again, before any blend runs.
    qwin::SetDesktopModeForTests({kW, kH, depth});
    SideFor(depth).mgr.ReadDisplayFormat();
    CheckAgreement(depth);
  }
  // Round by round, every case of ours and of the peers once each, so a busy
  // minute of the machine falls on all of them alike.
  for (int round = 0; round < kRepetitions; ++round) {
    for (int depth : {32, 16})
      for (int sprites : {0, 1})
        for (int c = 0; c < kCaseCount; ++c)
          for (int i = 0; i < kImplCount; ++i) {
            // Leaves out the pairs that RunOnce reports as not offered; their columns in the table
            // show a dash.
            if ((i == kSdlRle && c != kKey) || (i == kPixman && c == kKey)) continue;
            benchmark::RegisterBenchmark("BM_Blit",
                                         [depth](benchmark::State& st) {
                                           // Benchmarks of both depths follow one another, so each
                                           // sets its own display mode first, outside the timed
                                           // loop. depth is captured by value because the lambda
                                           // runs long after the registering loops have ended.
                                           qwin::SetDesktopModeForTests({kW, kH, depth});
                                           SideFor(depth).mgr.ReadDisplayFormat();
                                           BM_Blit(st);
                                         })
                ->Args({depth, c, i, sprites})
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.05);
          }
    for (int depth : {32, 16})
      for (int impl = 0; impl < kPlayCount; ++impl)
        benchmark::RegisterBenchmark("BM_PlayFrame",
                                     [depth](benchmark::State& st) {
                                       // The panels of the play frame are blended too, so this one
                                       // needs the right layout just as much.
                                       qwin::SetDesktopModeForTests({kW, kH, depth});
                                       SideFor(depth).mgr.ReadDisplayFormat();
                                       BM_PlayFrame(st);
                                     })
            ->Args({depth, impl})
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.05);
  }
  benchmark::Initialize(&argc, argv);
  TableReporter rep;
  // Benchmarks run in the order of registration, which keeps the rounds interleaved. If a
  // command-line filter leaves some out, their cells come out as dashes.
  benchmark::RunSpecifiedBenchmarks(&rep);
  PrintTable(rep);
  benchmark::Shutdown();
  return 0;
}
