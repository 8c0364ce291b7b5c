// bench-deps: zuv_ddrawmgr sdl2 pixman
// Our software blits against SDL_BlitSurface (plain and RLE) and pixman on the
// same generated inputs: opaque copy, colour-keyed sprites, constant
// translucency, per-pixel alpha, additive and fill, at 32 and 16 bits, for a
// whole 1024 x 768 frame and for 200 sprites of 64 x 64; then a play-like frame.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/ddraw/ddraw.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

constexpr int kW = 1024, kH = 768, kSprite = 64, kSprites = 200, kPanels = 20;
constexpr DWORD kMagenta32 = 0x00FF00FF;
constexpr WORD kMagenta16 = 0xF81F;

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
  // pixman
  pixman_image_t *pDst = nullptr, *pFrame = nullptr, *pSprite = nullptr, *pFrameMask = nullptr, *pSpriteMask = nullptr;
  pixman_image_t* pSolid = nullptr;
  std::vector<Pos> positions;
};

Side g_sides[2];

Side& SideFor(int depth) { return g_sides[depth == 16 ? 1 : 0]; }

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
      bool hole = withKeyHoles && ((x / 8 + y / 8) % 4 == 0);
      if (s->GetBitsPerPixel() == 16) {
        WORD v = hole ? kMagenta16 : static_cast<WORD>(QorRand() * 2 + (QorRand() & 1));
        if (v == kMagenta16 && !hole) v ^= 1;
        std::memcpy(b + y * pitch + x * 2, &v, 2);
      } else {
        DWORD v = hole ? kMagenta32 : ((QorRand() & 255) << 16) | ((QorRand() & 255) << 8) | (QorRand() & 255);
        if (v == kMagenta32 && !hole) v ^= 1;
        std::memcpy(b + y * pitch + x * 4, &v, 4);
      }
    }
}

CDirSurf* Make(Side& s, int w, int h, bool holes, bool keyed, bool masked) {
  CDirSurf* surf = s.mgr.CreateSurface(w, h, 0, 0, -1);
  if (!surf) std::abort();
  FillRandom(surf, holes);
  if (keyed) surf->SetColorKey(s.depth == 16 ? kMagenta16 : kMagenta32);
  if (masked) {
    surf->CreateAlphaMask(0);
    BYTE* m = surf->GetAlphaMask();
    for (int i = 0; i < w * h; ++i) m[i] = static_cast<BYTE>(QorRand());
  }
  return surf;
}

SDL_Surface* ToSdl(CDirSurf* s, bool withAlpha) {
  int pitch;
  BYTE* b = Bits(s, &pitch);
  Uint32 fmt = s->GetBitsPerPixel() == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
  if (withAlpha) fmt = SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s->GetWidth(), s->GetHeight(), withAlpha ? 32 : s->GetBitsPerPixel(), fmt);
  for (int y = 0; y < s->GetHeight(); ++y) {
    BYTE* row = static_cast<BYTE*>(out->pixels) + y * out->pitch;
    if (!withAlpha) {
      std::memcpy(row, b + y * pitch, static_cast<size_t>(s->GetWidth()) * (s->GetBitsPerPixel() / 8));
      continue;
    }
    // A 32-bit copy whose alpha is the surface's mask (16-bit sources widened).
    for (int x = 0; x < s->GetWidth(); ++x) {
      DWORD v;
      if (s->GetBitsPerPixel() == 16) {
        WORD p;
        std::memcpy(&p, b + y * pitch + x * 2, 2);
        v = ((p >> 11) << 19) | (((p >> 5) & 63) << 10) | ((p & 31) << 3);
      } else {
        std::memcpy(&v, b + y * pitch + x * 4, 4);
      }
      v = (v & 0xFFFFFF) | (DWORD(s->GetAlphaMask()[y * s->GetWidth() + x]) << 24);
      std::memcpy(row + x * 4, &v, 4);
    }
  }
  SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
  return out;
}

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

void SetUpSide(int depth) {
  Side& s = SideFor(depth);
  s.depth = depth;
  qwin::SetDesktopModeForTests({kW, kH, depth});
  if (!s.mgr.Create(reinterpret_cast<HWND>(1), nullptr, 0, 0, 0, DDSCL_NORMAL)) std::abort();
  s.mgr.ReadDisplayFormat();
  QorSrand(20240611u + depth);
  s.dst = Make(s, kW, kH, false, false, false);
  s.frame = Make(s, kW, kH, false, false, false);
  s.frameKeyed = Make(s, kW, kH, true, true, false);
  s.frameMasked = Make(s, kW, kH, false, false, true);
  s.sprite = Make(s, kSprite, kSprite, false, false, false);
  s.spriteKeyed = Make(s, kSprite, kSprite, true, true, false);
  s.spriteMasked = Make(s, kSprite, kSprite, false, false, true);
  s.panel = Make(s, 200, 100, false, false, false);
  for (int i = 0; i < kSprites; ++i) s.positions.push_back({QorRand() % (kW - kSprite), QorRand() % (kH - kSprite)});

  const Uint32 key = depth == 16 ? kMagenta16 : kMagenta32;
  s.sDst = ToSdl(s.dst, false);
  s.sFrame = ToSdl(s.frame, false);
  s.sFrameKeyed = ToSdl(s.frameKeyed, false);
  SDL_SetColorKey(s.sFrameKeyed, SDL_TRUE, key);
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

  s.pDst = ToPixman(s.dst);
  s.pFrame = ToPixman(s.frame);
  s.pSprite = ToPixman(s.sprite);
  s.pFrameMask = MaskToPixman(s.frameMasked);
  s.pSpriteMask = MaskToPixman(s.spriteMasked);
  pixman_color_t half = {0, 0, 0, 0x7F7F};
  s.pSolid = pixman_image_create_solid_fill(&half);
}

enum Case { kCopy, kKey, kConst, kAlpha, kAdd, kFill, kCaseCount };
const char* kCaseNames[] = {"opaque copy", "colour key", "translucent", "per-pixel alpha", "additive", "fill"};
enum Impl { kOurs, kSdl, kSdlRle, kPixman, kImplCount };

// Runs one case once: the frame (sprites == false) or all sprite positions.
bool RunOnce(Side& s, Case c, Impl impl, bool sprites) {
  const int n = sprites ? kSprites : 1;
  for (int i = 0; i < n; ++i) {
    int x = sprites ? s.positions[i].x : 0, y = sprites ? s.positions[i].y : 0;
    int w = sprites ? kSprite : kW, h = sprites ? kSprite : kH;
    RECT dr = {x, y, x + w, y + h};
    SDL_Rect sr = {x, y, w, h};
    switch (impl) {
      case kOurs:
        switch (c) {
          case kCopy: s.dst->BltFast(x, y, sprites ? s.sprite : s.frame, nullptr, DDBLTFAST_WAIT); break;
          case kKey:
            s.dst->BltFast(x, y, sprites ? s.spriteKeyed : s.frameKeyed, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
            break;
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
          case kCopy: src = sprites ? s.sSprite : s.sFrame; SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE); break;
          case kKey:
            src = impl == kSdlRle ? (sprites ? s.sSpriteRle : s.sFrameRle) : (sprites ? s.sSpriteKeyed : s.sFrameKeyed);
            break;
          case kConst:
            src = sprites ? s.sSprite : s.sFrame;
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceAlphaMod(src, 127);
            break;
          case kAlpha: src = sprites ? s.sSpriteAlpha : s.sFrameAlpha; SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND); break;
          case kAdd:
            src = sprites ? s.sSprite : s.sFrame;
            SDL_SetSurfaceAlphaMod(src, 255);
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_ADD);
            break;
          case kFill: SDL_FillRect(s.sDst, &sr, 0x123456); continue;
          default: break;
        }
        if (impl == kSdlRle && c != kKey) return false;
        SDL_BlitSurface(src, nullptr, s.sDst, &sr);
        if (c == kConst || c == kAdd) {
          SDL_SetSurfaceAlphaMod(src, 255);
          SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        }
        break;
      }
      case kPixman:
        switch (c) {
          case kCopy:
            pixman_image_composite32(PIXMAN_OP_SRC, sprites ? s.pSprite : s.pFrame, nullptr, s.pDst, 0, 0, 0, 0, x, y, w, h);
            break;
          case kConst:
            pixman_image_composite32(PIXMAN_OP_OVER, sprites ? s.pSprite : s.pFrame, s.pSolid, s.pDst, 0, 0, 0, 0, x, y, w,
                                     h);
            break;
          case kAlpha:
            pixman_image_composite32(PIXMAN_OP_OVER, sprites ? s.pSprite : s.pFrame,
                                     sprites ? s.pSpriteMask : s.pFrameMask, s.pDst, 0, 0, 0, 0, x, y, w, h);
            break;
          case kAdd:
            pixman_image_composite32(PIXMAN_OP_ADD, sprites ? s.pSprite : s.pFrame, nullptr, s.pDst, 0, 0, 0, 0, x, y, w, h);
            break;
          case kFill: {
            int pitch;
            BYTE* b = Bits(s.dst, &pitch);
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
  if (!RunOnce(s, c, impl, sprites)) {
    state.SkipWithError("not offered");
    return;
  }
  for (auto _ : state) RunOnce(s, c, impl, sprites);
}

// The play-like frame: background copy, 200 keyed sprites, 20 translucent panels.
void PlayFrame(Side& s, bool sdl) {
  if (!sdl) {
    s.dst->BltFast(0, 0, s.frame, nullptr, DDBLTFAST_WAIT);
    for (const Pos& p : s.positions) s.dst->BltFast(p.x, p.y, s.spriteKeyed, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
    for (int i = 0; i < kPanels; ++i) {
      RECT r = {s.positions[i].x % (kW - 200), s.positions[i].y % (kH - 100), 0, 0};
      r.right = r.left + 200;
      r.bottom = r.top + 100;
      s.dst->BltTranslucent(&r, s.panel, nullptr, 128, nullptr);
    }
    return;
  }
  SDL_SetSurfaceBlendMode(s.sFrame, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(s.sFrame, nullptr, s.sDst, nullptr);
  for (const Pos& p : s.positions) {
    SDL_Rect r = {p.x, p.y, kSprite, kSprite};
    SDL_BlitSurface(s.sSpriteRle, nullptr, s.sDst, &r);
  }
  SDL_SetSurfaceBlendMode(s.sSprite, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceAlphaMod(s.sSprite, 127);
  for (int i = 0; i < kPanels; ++i) {
    SDL_Rect r = {s.positions[i].x % (kW - 200), s.positions[i].y % (kH - 100), 200, 100};
    SDL_Rect from = {0, 0, 64, 64};
    SDL_BlitSurface(s.sSprite, &from, s.sDst, &r);
  }
  SDL_SetSurfaceAlphaMod(s.sSprite, 255);
  SDL_SetSurfaceBlendMode(s.sSprite, SDL_BLENDMODE_NONE);
}

void BM_PlayFrame(benchmark::State& state) {
  Side& s = SideFor(static_cast<int>(state.range(0)));
  const bool sdl = state.range(1) != 0;
  for (auto _ : state) PlayFrame(s, sdl);
}

// Where the arithmetic is the same, ours and SDL must produce the same bytes.
void CheckAgreement(int depth) {
  Side& s = SideFor(depth);
  for (Case c : {kCopy, kKey, kFill, kAdd}) {
    for (bool sprites : {false, true}) {
      s.dst->Fill(0);
      SDL_FillRect(s.sDst, nullptr, 0);
      RunOnce(s, kCopy, kOurs, false);
      RunOnce(s, kCopy, kSdl, false);
      RunOnce(s, c, kOurs, sprites);
      RunOnce(s, c, kSdl, sprites);
      int pitch;
      BYTE* ours = Bits(s.dst, &pitch);
      size_t row = static_cast<size_t>(kW) * (depth / 8);
      long differing = 0;
      for (int y = 0; y < kH; ++y)
        differing += std::memcmp(ours + y * pitch, static_cast<BYTE*>(s.sDst->pixels) + y * s.sDst->pitch, row) != 0;
      std::printf("check %2d-bit %-16s %-7s ours vs SDL: %s\n", depth, kCaseNames[c], sprites ? "sprites" : "frame",
                  differing ? "DIFFER" : "same bytes");
    }
  }
}

// Collects the timings and prints the ratio table after the run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        ns[r.benchmark_name()] = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string Name(int depth, int c, int impl, int sprites) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "BM_Blit/%d/%d/%d/%d", depth, c, impl, sprites);
  return buf;
}

void PrintTable(const TableReporter& rep) {
  std::printf("\n%-6s %-16s %-8s %10s %10s %10s %10s %8s\n", "depth", "case", "size", "ours us", "SDL us", "RLE us",
              "pixman us", "ratio");
  for (int depth : {32, 16})
    for (int sprites : {0, 1})
      for (int c = 0; c < kCaseCount; ++c) {
        double t[kImplCount];
        double best = 0;
        for (int i = 0; i < kImplCount; ++i) {
          auto it = rep.ns.find(Name(depth, c, i, sprites));
          t[i] = it == rep.ns.end() ? -1 : it->second / 1000.0;
          if (i != kOurs && t[i] > 0 && (best == 0 || t[i] < best)) best = t[i];
        }
        auto cell = [](double v) {
          static char b[4][16];
          static int k = 0;
          char* out = b[k++ & 3];
          if (v < 0)
            std::snprintf(out, 16, "%10s", "-");
          else
            std::snprintf(out, 16, "%10.1f", v);
          return out;
        };
        std::printf("%-6d %-16s %-8s %s %s %s %s %8.2f\n", depth, kCaseNames[c], sprites ? "200x64" : "frame",
                    cell(t[kOurs]), cell(t[kSdl]), cell(t[kSdlRle]), cell(t[kPixman]), best > 0 ? t[kOurs] / best : 0);
      }
  for (int depth : {32, 16}) {
    char a[64], b[64];
    std::snprintf(a, sizeof a, "BM_PlayFrame/%d/0", depth);
    std::snprintf(b, sizeof b, "BM_PlayFrame/%d/1", depth);
    auto ia = rep.ns.find(a), ib = rep.ns.find(b);
    if (ia != rep.ns.end() && ib != rep.ns.end())
      std::printf("play-like frame %d-bit: ours %.3f ms, SDL %.3f ms, ratio %.2f\n", depth, ia->second / 1e6,
                  ib->second / 1e6, ia->second / ib->second);
  }
  std::printf("(ratio = ours / fastest peer; below 1 is faster; blit level %s)\n", GetBlitLevelName(GetBlitLevel()));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TESSARINE_BACKEND", "headless", 1);
  SDL_SetMainReady();
  SetUpSide(32);
  SetUpSide(16);
  // The 16-bit side was made last; the blends read the layout of the display in use.
  for (int depth : {32, 16}) {
    qwin::SetDesktopModeForTests({kW, kH, depth});
    SideFor(depth).mgr.ReadDisplayFormat();
    CheckAgreement(depth);
  }
  for (int depth : {32, 16})
    for (int sprites : {0, 1})
      for (int c = 0; c < kCaseCount; ++c)
        for (int i = 0; i < kImplCount; ++i) {
          if ((i == kSdlRle && c != kKey) || (i == kPixman && c == kKey)) continue;
          benchmark::RegisterBenchmark("BM_Blit", [depth](benchmark::State& st) {
            qwin::SetDesktopModeForTests({kW, kH, depth});
            SideFor(depth).mgr.ReadDisplayFormat();
            BM_Blit(st);
          })->Args({depth, c, i, sprites})->Unit(benchmark::kMicrosecond);
        }
  for (int depth : {32, 16})
    for (int sdl : {0, 1})
      benchmark::RegisterBenchmark("BM_PlayFrame", [depth](benchmark::State& st) {
        qwin::SetDesktopModeForTests({kW, kH, depth});
        SideFor(depth).mgr.ReadDisplayFormat();
        BM_PlayFrame(st);
      })->Args({depth, sdl})->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  TableReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  PrintTable(rep);
  benchmark::Shutdown();
  return 0;
}
