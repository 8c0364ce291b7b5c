// Text drawn into frames in a TextStyle, and text-shaped alpha masks.
#pragma once

#include "platform/core/wintypes.h"

class CImageFrame;
class CQorText;

struct TextStyle {
  char sFont[32] = "Arial";
  int nSizeX = 0;
  int nSizeY = 0;
  COLORREF colour = 0;
  BYTE nOpacity = 255;
  int nShadowX = 0;
  int nShadowY = 0;
  COLORREF shadowColour = 0;
  BYTE nShadowOpacity = 0;
  DWORD dwFlags = 0;
};

// The text system the game draws with; the game manager sets it at start-up.
void SetGameText(CQorText* pText);
CQorText* GetGameText();

// Onto the frame's surface in the style, without line spacing.
bool DrawTextIntoFrame(CImageFrame* pFrame, const char* sText, const RECT& rect, const TextStyle* pStyle, int nExtra);
// The width in pixels the text takes on one line in the style (0 without
// a text system or for an empty text).
int MeasureTextWidth(const char* sText, const TextStyle* pStyle);
// The frame's alpha becomes the shape of the text drawn over the whole frame.
bool SetFrameAlphaFromText(const char* sText, CImageFrame* pFrame, const TextStyle* pStyle);
