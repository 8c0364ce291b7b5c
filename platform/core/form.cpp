// The self-drawn form: drawn in software into a picture of its own window,
// text through FreeType with a system sans-serif font.
#include "platform/core/form.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/backend_impl.h"
#include "platform/core/canvas.h"
#include "platform/core/sdl_lib.h"

namespace qwin {
namespace {

using detail::Canvas;
using detail::kBox;
using detail::kFace;
using detail::kLight;
using detail::kShadow;
using detail::kText;

// Paints the whole form anew on each call, controls in list order. No checked state is kept here:
// isChecked is asked while drawing, and without that callback every box shows as off. pressed is
// the id of the button held down, 0 for none.
void Draw(Canvas& cv, const std::vector<FormControl>& controls, const FormCallbacks& cb, int pressed) {
  cv.Fill(0, 0, 1 << 20, 1 << 20, kFace);
  for (const FormControl& c : controls) {
    const RECT& r = c.rect;
    std::string text = detail::CaptionText(c.caption);
    int mid = (r.top + r.bottom) / 2;
    switch (c.kind) {
      case FormControl::Group: {
        // The frame starts 7 pixels down so that its top line runs behind the caption. With r.top
        // = 10 the line is at 17, the fill below wipes 10 to 24 and the text's baseline is 21.
        int top = r.top + 7;
        cv.Frame(r.left, top, r.right, r.bottom, kShadow, kShadow);
        cv.Frame(r.left + 1, top + 1, r.right + 1, r.bottom + 1, kLight, kLight);
        int tw = cv.TextWidth(text);
        cv.Fill(r.left + 8, r.top, r.left + 12 + tw, r.top + 14, kFace);
        cv.Text(r.left + 10, r.top + 11, text, kText);
        break;
      }
      case FormControl::Radio:
      case FormControl::Check: {
        bool on = cb.isChecked && cb.isChecked(c.id);
        int l = r.left, t = mid - 6;
        cv.Fill(l, t, l + 13, t + 13, kBox);
        cv.Frame(l, t, l + 13, t + 13, kShadow, kLight);
        if (on && c.kind == FormControl::Check) {
          // A tick: down two steps, then up four.
          for (int i = 0; i < 7; ++i) {
            // With t = 0 the seven columns start at y = 5, 6, 7, 6, 5, 4, 3, each 3 pixels tall.
            int y = i < 3 ? t + 5 + i : t + 7 - (i - 2);
            cv.Fill(l + 3 + i, y, l + 4 + i, y + 3, kText);
          }
        }
        if (on && c.kind == FormControl::Radio) cv.Fill(l + 4, t + 4, l + 9, t + 9, kText);
        cv.Text(l + 20, mid + 5, text, kText);
        break;
      }
      case FormControl::Button:
      case FormControl::DefaultButton: {
        bool down = pressed == c.id;
        cv.Fill(r.left, r.top, r.right, r.bottom, kFace);
        // Swapping the light and dark edges makes the button look sunken; the caption moves one
        // pixel right and down with it.
        cv.Frame(r.left, r.top, r.right, r.bottom, down ? kShadow : kLight, down ? kLight : kShadow);
        if (c.kind == FormControl::DefaultButton)
          cv.Frame(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, kText, kText);
        int tw = cv.TextWidth(text);
        cv.Text((r.left + r.right - tw) / 2 + (down ? 1 : 0), mid + 5 + (down ? 1 : 0), text, kText);
        break;
      }
    }
  }
}

// The first match in list order wins. Group boxes are passed over because they enclose other
// controls, which must stay reachable; right and bottom edges are exclusive.
const FormControl* Hit(const std::vector<FormControl>& controls, int x, int y) {
  for (const FormControl& c : controls)
    if (c.kind != FormControl::Group && x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom)
      return &c;
  return nullptr;
}

}  // namespace

int RunFormDialog(const char* title, int width, int height, const std::vector<FormControl>& controls,
                  const FormCallbacks& cb) {
  if (IsHeadless() || width <= 0 || height <= 0) return -1;
  // Video is started only if nobody has done so yet, and it stays up after the form closes.
  if (!Sdl().SDL_WasInit(SDL_INIT_VIDEO) && Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
  SDL_Window* win =
      Sdl().SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (!win) return -1;
  SDL_Renderer* ren = Sdl().SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  // This format is 32 bits per pixel as 0x00RRGGBB, the layout of the canvas, so its pixels are
  // uploaded unconverted with a pitch of width * 4.
  SDL_Texture* tex =
      ren ? Sdl().SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height) : nullptr;
  if (!tex) {
    if (ren) Sdl().SDL_DestroyRenderer(ren);
    Sdl().SDL_DestroyWindow(win);
    return -1;
  }
  Canvas cv(width, height);
  if (!cv.OpenFont()) std::fprintf(stderr, "%s: no system font found, captions are not drawn\n", title ? title : "");
  // Enter sends id 1 when no control is a DefaultButton; with several, the last one counts.
  int defaultId = 1;
  for (const auto& c : controls)
    if (c.kind == FormControl::DefaultButton) defaultId = c.id;
  int end = 0, pressed = 0;
  // Without a command callback the id itself becomes the end code. A result of 0 leaves end alone,
  // so the loop goes on.
  auto command = [&](int id) {
    int r = cb.command ? cb.command(id) : id;
    if (r != 0) end = r;
  };
  // Each pass redraws everything, so changes made by a callback show without any notice to the
  // form. The 100 ms wait also brings a redraw when no event comes.
  while (end == 0) {
    Draw(cv, controls, cb, pressed);
    Sdl().SDL_UpdateTexture(tex, nullptr, cv.Pixels().data(), width * 4);
    Sdl().SDL_RenderClear(ren);
    Sdl().SDL_RenderCopy(ren, tex, nullptr, nullptr);
    Sdl().SDL_RenderPresent(ren);
    SDL_Event e;
    if (!Sdl().SDL_WaitEventTimeout(&e, 100)) continue;
    if (e.type == SDL_WINDOWEVENT && e.window.windowID != Sdl().SDL_GetWindowID(win)) continue;
    switch (e.type) {
      case SDL_QUIT: command(2); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) command(2);
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) command(defaultId);
        if (e.key.keysym.sym == SDLK_ESCAPE) command(2);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A press only arms a push button; its command waits for the release.
        if (e.button.button == SDL_BUTTON_LEFT)
          if (const FormControl* c = Hit(controls, e.button.x, e.button.y))
            if (c->kind == FormControl::Button || c->kind == FormControl::DefaultButton) pressed = c->id;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          const FormControl* c = Hit(controls, e.button.x, e.button.y);
          // Radio buttons and checkboxes act on the release alone, wherever the press was.
          if (c && (c->kind == FormControl::Radio || c->kind == FormControl::Check)) {
            if (cb.click) cb.click(c->id);
          } else if (c && c->id == pressed) {
            command(c->id);
          }
          // Cleared on every left release, so letting go outside the armed button cancels it.
          pressed = 0;
        }
        break;
      default: break;
    }
  }
  Sdl().SDL_DestroyTexture(tex);
  Sdl().SDL_DestroyRenderer(ren);
  Sdl().SDL_DestroyWindow(win);
  return end;
}

}  // namespace qwin
