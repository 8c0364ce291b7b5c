// The popup tips shown during play: the tip dialog for a numbered tip, the
// pointing hint picture and the tip sign. Every tip shown is recorded in
// the current user's tip counters so that the play screen does not repeat it.
#pragma once

#include <cstdint>

constexpr int32_t kPopupHintId = 1301;
constexpr int kPopupTipCount = 22;  // tips 0..21 are recorded

// True while the play screen is current and its level runs (sub-state 2).
bool IsPlayRunning();
// Raises the tip's counter to at least 1; tips outside 0..21 are not recorded.
void RecordPopupTip(int nTip);

bool ShowPopupTipDialog(int nTip, int x, int y);
bool ShowPopupHint(int nTip, int x, int y, int nDirection);
bool ShowPopupTipSign(int nTip);
// The sign's picture drawn again for the existing sign (after surface loss
// or a screen change); false without a sign or when the picture fails.
bool RestorePopupTipSign();
bool RecreatePopupTipSign();
// The tip's text, both button faces and the clean board into the sign's
// working frame; false when a frame is missing or the text is empty.
bool DrawPopupTipSignPicture(int nTip);

// Registers the how-to-play, popup-tip and connection dialogs, the sign's
// logics, and installs the web links' dialogs.
void InstallTipAndConnectionScreens();
