// LOADING: the picture shown while the start-up loads the global images,
// sounds and animations, with a progress bar that every loaded item moves.
#pragma once

#include "screens/front/PictureState.h"

class CZuvEngine;

class CLoadingState : public CPictureState {
 public:
  // Items the whole start-up loads; the bar is full at this count.
  static constexpr int kTotalItems = 575;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;
  bool Redraw(bool bAsBackground) override;
  // Nothing reaches the game manager while the loading screen is up.
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;

  // The engine's progress callback: one call per loaded item.
  static void OnItemLoaded(CZuvEngine* pEngine);
  static int GetItemCount();
  static int GetPercent();
  // The bar on the front surface at the given percent (clamped to 0..100).
  static bool DrawBar(int nPercent);
  // The bar's rectangle on the screen for a percent.
  static RECT GetBarRect(int nPercent);

 private:
  bool DrawPicture();
};
