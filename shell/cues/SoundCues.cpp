/*
 * Plays sound effects by name, runs the music and keeps an ambient loop, all through the manager
 * given to SetCueSoundMgr; until that is set, lookups find nothing and calls have no audible
 * effect. Effects go through PlayNamedSound or its panned variant, while music and ambient loops
 * are fetched by CAmbientPlayer::LoadSound and started by StartLoop. Stopping with a fade takes
 * two stages: the fade begins at once, and the sound is deleted later, when its voices are silent.
 * The second stage runs in the two Update methods, through the unload list for music and the
 * previous-loop name for ambient, so both need calling regularly.
 */
#include "shell/cues/SoundCues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/core/timeapi.h"
#include "shell/gameutil/GameUtil.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Util/Audit.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

CSoundMgr* g_pSoundMgr = nullptr;
CRezMgr* g_pRezMgr = nullptr;
int g_nMusicVolume = 100;
// The chosen track and the started track are kept apart: SetMusicTrack and PickRandomMusicTrack
// change only the choice, while PlayMusic sets both.
int g_nMusicTrack = kMusicTrackTitle;
// Stays at the last started track after StopMusic; the unload list tells whether that track has
// already been stopped.
int g_nPlayingTrack = -1;
CSoundUnloadList g_UnloadList;
CAmbientPlayer g_AmbientPlayer;

// Null and empty names, as well as an unset manager, all give null, so callers need a single
// check.
CSoundItem* Find(const char* sName) { return g_pSoundMgr && sName && *sName ? g_pSoundMgr->FindSound(sName) : nullptr; }

// A sound the game asks to play; one it does not have is reported by the audit.
CSoundItem* FindPlayed(const char* sName) {
  CSoundItem* item = Find(sName);
  if (!item) QorAuditMissing("sound", sName);
  return item;
}

// A missing item counts as silent here, so code that must tell "silent" from "gone" has to check
// the item itself, as UnloadIfStopped does.
bool AnyVoicePlaying(CSoundItem* pItem) {
  CDSndSound* s = pItem ? pItem->GetLoadedSound() : nullptr;
  if (!s) return false;
  for (CDSndVoice* v : s->GetVoices())
    if (v->IsPlaying()) return true;
  return false;
}

// Stops every voice at once; a fade that was running goes too.
void StopNow(CSoundItem* pItem) {
  CDSndSound* s = pItem ? pItem->GetLoadedSound() : nullptr;
  if (!s) return;
  if (s->GetMgr()) s->GetMgr()->RemoveEffects(s, DSND_EFFECT_FADE);
  s->StopAll();
}

// Fades to silence and stops; a fade of 0 ms stops at once rather than
// leaving a silent loop running.
void FadeOutAndStop(CSoundItem* pItem, DWORD nFadeMs) {
  CDSndSound* s = pItem ? pItem->GetLoadedSound() : nullptr;
  if (!s) return;
  // With sound off the fade is skipped too, so after this call the caller can test for silence
  // straight away.
  if (nFadeMs == 0 || !g_bSoundOn)
    StopNow(pItem);
  else
    s->FadeTo(0, nFadeMs, true);
}

// Starts the sound itself looping at nStart and fades it to nTarget.
bool StartLoop(CSoundItem* pItem, int nStart, int nTarget, DWORD nFadeMs) {
  CDSndSound* s = pItem ? pItem->GetSound() : nullptr;
  if (!s) return false;
  // The loop is started at nStart first and the fade then works on the running sound. The answer
  // is that of Play alone; the fade does not affect it.
  const bool ok = s->Play(nStart, 0, 0, true);
  s->FadeTo(nTarget, nFadeMs, false);
  return ok;
}

// Removes and deletes exactly the named sound. The manager removes by
// prefix, so while a sound whose name extends this one is loaded, this one
// is only stopped and the answer is false.
bool RemoveSound(const char* sName) {
  if (!g_pSoundMgr) return false;
  const size_t len = std::strlen(sName);
  // The whole list is walked before anything is removed. With MUSIC_PLAY1 and MUSIC_PLAY10 both
  // loaded, removing by the prefix MUSIC_PLAY1 would delete track 10 as well, so track 1 is only
  // stopped and stays loaded.
  for (CSoundItem* s = g_pSoundMgr->GetFirstSound(); s; s = g_pSoundMgr->GetNextSound(s)) {
    const std::string other = g_pSoundMgr->GetSoundName(s);
    if (other.size() > len && other.compare(0, len, sName) == 0) {
      StopNow(g_pSoundMgr->FindSound(sName));
      return false;
    }
  }
  return g_pSoundMgr->RemoveSoundsByPrefix(sName, "") > 0;
}

// The host's frame time is preferred, so starts within one frame share a time; without a host the
// system millisecond clock stands in.
DWORD FrameTime() {
  CSoundHost* host = g_pSoundMgr ? g_pSoundMgr->GetHost() : nullptr;
  return host ? host->GetFrameTime() : timeGetTime();
}

}  // namespace

void SetCueSoundMgr(CSoundMgr* pMgr) { g_pSoundMgr = pMgr; }
CSoundMgr* GetCueSoundMgr() { return g_pSoundMgr; }
void SetCueRezMgr(CRezMgr* pRez) { g_pRezMgr = pRez; }
CRezMgr* GetCueRezMgr() { return g_pRezMgr; }

// ---------------------------------------------------------------- volumes

int GetEffectsVolume() { return g_nSoundVolume; }
// Only stores the value. A track already playing keeps its loudness until the next PlayMusic or
// FadeMusicToVolume.
void SetMusicVolume(int nPercent) { g_nMusicVolume = std::clamp(nPercent, 0, 100); }
int GetMusicVolume() { return g_nMusicVolume; }

// Volume 0 is handled apart because the mapping starts at 1 and would never give silence. At
// volume 40, percent 100 gives 40 and percent 1 gives 1.
static int ScaleByVolume(int nVolume, int nPercent) {
  return nVolume == 0 ? 0 : LerpClamped(1, 100, 1, nVolume, nPercent);
}
int ScaleByEffectsVolume(int nPercent) { return ScaleByVolume(g_nSoundVolume, nPercent); }
int ScaleByMusicVolume(int nPercent) { return ScaleByVolume(g_nMusicVolume, nPercent); }

// ---------------------------------------------------------------- effects

CSoundItem* PlayNamedSound(const char* sName) {
  // Checked before the lookup, so a disabled manager does not fill the audit with missing sounds.
  if (!g_pSoundMgr || g_pSoundMgr->IsDisabled()) return nullptr;
  CSoundItem* item = FindPlayed(sName);
  // The item is returned even when PlayLimited declines to start it, so a non-null result does not
  // prove that anything is heard.
  if (item) item->PlayLimited();
  return item;
}

CSoundItem* PlayNamedSoundNumbered(const char* sBase, int n) {
  char name[256];
  // A null base gives just the number, and a name longer than 255 characters is cut to fit the
  // buffer.
  std::snprintf(name, sizeof name, "%s%i", sBase ? sBase : "", n);
  return PlayNamedSound(name);
}

CSoundItem* PlayNamedSoundRandom(const char* sBase, int n) { return PlayNamedSoundNumbered(sBase, RandomInt(1, n)); }

CSoundItem* PlayNamedSoundPanned(const char* sName, int nPan) {
  if (!g_pSoundMgr || g_pSoundMgr->IsDisabled()) return nullptr;
  CSoundItem* item = FindPlayed(sName);
  // The voice just started is the last of the sound's list.
  if (item && item->PlayLimited() && item->GetSound() && !item->GetSound()->GetVoices().empty()) {
    CDSndVoice* v = item->GetSound()->GetVoices().back();
    // Volume and pan are set on this one voice, not on the sound, so copies already playing keep
    // their own position.
    v->SetVolume(ScaleByEffectsVolume(100));
    v->SetPan(std::clamp(nPan, -100, 100));
  }
  return item;
}

CSoundItem* PlaySoundBadClick() { return PlayNamedSound("GAME_BADCLICK"); }
CSoundItem* PlaySoundDialogPopup() { return PlayNamedSound("GAME_DIALOGPOPUP"); }
CSoundItem* PlaySoundGameplayTip() { return PlayNamedSound("GAME_GAMEPLAYTIP"); }
CSoundItem* PlaySoundGameplayTipNext() { return PlayNamedSound("GAME_GAMEPLAYTIPNEXT"); }
CSoundItem* PlaySoundPopupTip() { return PlayNamedSound("GAME_POPUPTIP"); }
CSoundItem* PlaySoundCheat() { return PlayNamedSound("GAME_CHEAT"); }
CSoundItem* PlaySoundBonusSignUp() { return PlayNamedSound("GAME_BONUSSIGNUP"); }
CSoundItem* PlaySoundBonusSignDown() { return PlayNamedSound("GAME_BONUSSIGNDOWN"); }
CSoundItem* PlaySoundLevelEndSlideInStop() { return PlayNamedSound("GAME_LEVELENDSLIDEINSTOP"); }
CSoundItem* PlaySoundLevelEndSignFadeOut() { return PlayNamedSound("GAME_LEVELENDSIGNFADEOUT"); }
CSoundItem* PlaySoundLevelEndSignDismiss(bool bWithStars) {
  return PlayNamedSound(bWithStars ? "GAME_LEVELENDSIGNDISMISSWITHSTARS" : "GAME_LEVELENDSIGNDISMISS");
}
CSoundItem* PlaySoundLevelEndBonusSignZoomIn() { return PlayNamedSound("GAME_LEVELENDBONUSSIGNZOOMIN"); }
CSoundItem* PlaySoundLevelEndBonusSignAward() { return PlayNamedSound("GAME_LEVELENDBONUSSIGNAWARD"); }
CSoundItem* PlaySoundGameOverSlideIn() { return PlayNamedSound("GAME_GAMEOVERSLIDEIN"); }
CSoundItem* PlaySoundGameOverSlideInStop() { return PlayNamedSound("GAME_GAMEOVERSLIDEINSTOP"); }
CSoundItem* PlaySoundGameOverSlideOut() { return PlayNamedSound("GAME_GAMEOVERSLIDEOUT"); }
CSoundItem* PlaySoundGameOverFadeOut() { return PlayNamedSound("GAME_GAMEOVERFADEEOUT"); }
CSoundItem* PlaySoundPopupTipSignSlideIn() { return PlayNamedSound("GAME_POPUPTIPSIGNSLIDEIN"); }
CSoundItem* PlaySoundPopupTipSignSlideStop() { return PlayNamedSound("GAME_POPUPTIPSIGNSLIDESTOP"); }
CSoundItem* PlaySoundPopupTipSignFadeOut() { return PlayNamedSound("GAME_POPUPTIPSIGNFADEOUT"); }
CSoundItem* PlaySoundWorkingDialog() { return PlayNamedSound("GAME_WORKINGDIALOG"); }
CSoundItem* PlaySoundLevelPass() { return PlayNamedSound("GAME_LEVELPASS"); }
CSoundItem* PlaySoundLevelFail() { return PlayNamedSound("GAME_LEVELFAIL"); }
CSoundItem* PlaySoundBubbleAppear() { return PlayNamedSoundPanned("GAME_BUBBLEAPPEAR", 80); }
CSoundItem* PlaySoundBubbleLeave() { return PlayNamedSoundPanned("GAME_BUBBLELEAVE", 80); }
CSoundItem* PlaySoundBubbleDismiss() { return PlayNamedSoundPanned("GAME_BUBBLEDISMISS", 80); }
CSoundItem* PlaySoundPersonAppear() { return PlayNamedSoundPanned("GAME_PERSONAPPEAR", 80); }
CSoundItem* PlaySoundPersonLeave() { return PlayNamedSoundPanned("GAME_PERSONLEAVE", 80); }
CSoundItem* PlaySoundBadBarButtonClick() { return PlayNamedSound("GAME_BADBARBUTTONCLICK"); }
CSoundItem* PlaySoundSignFallStart() { return PlayNamedSound("GAME_SIGNFALLSTART"); }
CSoundItem* PlaySoundSignFall() { return PlayNamedSound("GAME_SIGNFALL"); }
CSoundItem* PlaySoundSignDock() { return PlayNamedSound("GAME_SIGNDOCK"); }
CSoundItem* PlaySoundSignConfettiAppear() { return PlayNamedSound("GAME_SIGNCONFETTIAPPEAR"); }
CSoundItem* PlaySoundGlobeButtonAppear() { return PlayNamedSound("GAME_GLOBEBUTTONAPPEAR"); }
CSoundItem* PlaySoundGlobeCityNameAppear() { return PlayNamedSound("GAME_GLOBECITYNAMEAPPEAR"); }
CSoundItem* PlaySoundGlobeGiftAppear() { return PlayNamedSound("GAME_GLOBEGIFTAPPEAR"); }
CSoundItem* PlaySoundGlobeAwardAppear() { return PlayNamedSound("GAME_GLOBEAWARDAPPEAR"); }
CSoundItem* PlaySoundTitleHouseStart() { return PlayNamedSound("TITLE_HOUSESTART"); }
CSoundItem* PlaySoundTitleHouseRise() { return PlayNamedSound("TITLE_HOUSERISE"); }
CSoundItem* PlaySoundTitleHouseStop() { return PlayNamedSound("TITLE_HOUSESTOP"); }
CSoundItem* PlaySoundJobDriveStart() { return PlayNamedSound("GAME_JOBDRIVESTART"); }
CSoundItem* PlaySoundJobWorkerArrive() { return PlayNamedSound("GAME_JOBWORKERARRIVE"); }
CSoundItem* PlaySoundMoneyAdd() { return PlayNamedSoundPanned("GAME_MONEYADD", -80); }
CSoundItem* PlaySoundTitleJobWorkerArrive() { return PlayNamedSound("TITLE_JOBWORKERARRIVE"); }

CSoundItem* PlaySoundGoalsCompleted(bool bLooped) {
  if (!bLooped) return PlayNamedSound("GAME_GOALSCOMPLETED");
  // The looped form uses the plain lookup, so a missing sound is not reported to the audit, unlike
  // the single play above.
  CSoundItem* item = Find("GAME_GOALSCOMPLETED");
  if (!item || !item->GetSound()) return item;
  // The playing check keeps repeated calls from stacking a second loop on the first.
  if (g_bSoundOn && !item->GetSound()->IsPlaying()) {
    const int volume = ScaleByEffectsVolume(100);
    // Start and target are equal and the fade is 0 ms, so the loop is at full effects volume from
    // its first moment.
    StartLoop(item, volume, volume, 0);
  }
  return item;
}

// ---------------------------------------------------------------- music

std::string GetMusicTrackName(int nTrack) {
  if (nTrack == kMusicTrackTitle) return "MUSIC_TITLE";
  if (nTrack == kMusicTrackGlobe) return "MUSIC_GLOBE";
  return "MUSIC_PLAY" + std::to_string(nTrack);
}

void PlayMusic(int nTrack, DWORD nFadeMs) {
  // The old track must be stopped before g_nPlayingTrack changes, since StopMusic finds its sound
  // through that number.
  StopMusic(nFadeMs);
  const std::string name = GetMusicTrackName(nTrack);
  // The track name serves as both archive path and sound name. If the track is still loaded, for
  // instance while fading out, the same item comes back and nothing is read again.
  CSoundItem* item = CAmbientPlayer::LoadSound(name.c_str(), name.c_str());
  if (!item) return;
  // A track that starts again while it still fades out is no longer due
  // for unloading; left listed, no later stop would reach it.
  g_UnloadList.Remove(name.c_str());
  // The fade begins at 1 rather than 0. With sound off the track is loaded and recorded as
  // playing, but no loop is started.
  if (g_bSoundOn) StartLoop(item, 1, g_nMusicVolume, nFadeMs);
  g_nMusicTrack = nTrack;
  g_nPlayingTrack = nTrack;
}

void StopMusic(DWORD nFadeMs) {
  if (g_nPlayingTrack < 0) return;
  const std::string name = GetMusicTrackName(g_nPlayingTrack);
  // A listed track has already been told to stop. Returning here keeps a second stop from
  // restarting its fade or taking another slot, as Add does not look for duplicates.
  if (g_UnloadList.Contains(name.c_str())) return;
  if (CSoundItem* item = Find(name.c_str())) FadeOutAndStop(item, nFadeMs);
  // Listing does not delete anything yet; Update does that when the fade has ended. If the sound
  // is not loaded, Add refuses the name.
  g_UnloadList.Add(name.c_str());
}

void FadeMusicToVolume(int nPercent, DWORD nFadeMs) {
  if (g_nPlayingTrack < 0 || !g_bSoundOn) return;
  CSoundItem* item = Find(GetMusicTrackName(g_nPlayingTrack).c_str());
  // The percentage is taken of the music volume, not of full loudness: with music volume 50,
  // asking for 100 fades to 50. The loop keeps running even at 0, because the last argument asks
  // for no stop.
  if (item && item->GetSound()) item->GetSound()->FadeTo(ScaleByMusicVolume(nPercent), nFadeMs, false);
}

int GetMusicTrack() { return g_nMusicTrack; }
void SetMusicTrack(int nTrack) { g_nMusicTrack = nTrack; }
int GetPlayingMusicTrack() { return g_nPlayingTrack; }
void PickRandomMusicTrack() { g_nMusicTrack = RandomInt(1, 2); }

// ---------------------------------------------------------------- unload list

CSoundUnloadList& GetSoundUnloadList() { return g_UnloadList; }

// Empties the list only; the sounds that were on it stay loaded and are no longer followed.
void CSoundUnloadList::Clear() {
  m_nCount = 0;
  for (auto& name : m_asNames) name[0] = '\0';
}

bool CSoundUnloadList::Add(const char* sName) {
  if (!sName || !*sName || m_nCount >= kMaxNames || !Find(sName)) return false;
  // Remove and Update empty slots in place, so there can be gaps; the first free one is taken
  // instead of the one at m_nCount.
  for (auto& slot : m_asNames) {
    if (slot[0]) continue;
    QorCopyCut(slot, kNameSize, sName);
    ++m_nCount;
    return true;
  }
  return false;
}

bool CSoundUnloadList::Contains(const char* sName) const {
  if (!sName || !*sName) return false;
  for (const auto& slot : m_asNames)
    if (slot[0] && QorEqualNoCase(slot, sName)) return true;
  return false;
}

bool CSoundUnloadList::Remove(const char* sName) {
  bool removed = false;
  // The loop does not end at the first match, so a name that was added twice is taken off
  // completely.
  for (auto& slot : m_asNames) {
    if (!slot[0] || !QorEqualNoCase(slot, sName)) continue;
    slot[0] = '\0';
    m_nCount = std::max(0, m_nCount - 1);
    removed = true;
  }
  return removed;
}

bool CSoundUnloadList::UnloadIfStopped(const char* sName) {
  CSoundItem* item = Find(sName);
  if (!item || AnyVoicePlaying(item)) return false;
  // False also when a loaded sound with a longer name blocks the removal; the caller then keeps
  // the name and can try again later.
  return RemoveSound(sName);
}

void CSoundUnloadList::Update() {
  if (m_nCount == 0) return;
  for (auto& slot : m_asNames) {
    // A slot is emptied only after a successful removal, so a sound that is still fading is looked
    // at again on the next call.
    if (!slot[0] || !UnloadIfStopped(slot)) continue;
    slot[0] = '\0';
    m_nCount = std::max(0, m_nCount - 1);
  }
}

// ---------------------------------------------------------------- ambient player

CAmbientPlayer& GetAmbientPlayer() { return g_AmbientPlayer; }

void CAmbientPlayer::Init(int nVolume) {
  // Term ends in Reset, which puts the volume back to 100, so the new volume has to be set after
  // it.
  Term();
  m_nVolume = std::clamp(nVolume, 0, 100);
}

void CAmbientPlayer::Term() {
  // A fade of 0 silences the current loop at once, so Stop unloads it here instead of moving it to
  // m_sPrevious.
  Stop(0);
  // The loop that was still fading goes as well.
  if (m_sPrevious[0]) UnloadSound(m_sPrevious);
  Reset();
}

// Clears the state without stopping or unloading anything; Term does that work first. m_nLastStart
// may keep its old value, as it is not read while m_bStarted is false.
void CAmbientPlayer::Reset() {
  m_nVolume = 100;
  m_sPath[0] = m_sName[0] = m_sPrevious[0] = '\0';
  m_bStarted = false;
  m_bPausing = false;
}

// Drops the current loop only. The volume, the start time and the previous loop remain, because
// Stop relies on m_sPrevious surviving this call.
void CAmbientPlayer::Forget() {
  m_sPath[0] = m_sName[0] = '\0';
  m_bPausing = false;
}

CSoundItem* CAmbientPlayer::FindSound() const { return m_sName[0] ? Find(m_sName) : nullptr; }

bool CAmbientPlayer::IsPlaying() const { return AnyVoicePlaying(FindSound()); }

bool CAmbientPlayer::Start(CSoundItem* pItem, DWORD nFadeMs) {
  if (!g_bSoundOn || !pItem) return false;
  const DWORD now = FrameTime();
  // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
  // is 32 ms. A refused start leaves m_nLastStart alone, so repeated attempts do not prolong the
  // wait.
  if (m_bStarted && now - m_nLastStart < pItem->GetMinInterval()) return false;
  m_bStarted = true;
  m_nLastStart = now;
  m_bPausing = false;
  // With a fade the loop rises from silence; without one it starts at its final volume.
  return StartLoop(pItem, nFadeMs ? 0 : m_nVolume, m_nVolume, nFadeMs);
}

bool CAmbientPlayer::Play(const char* sPath, const char* sName, DWORD nFadeMs) {
  if (sName && m_sName[0] && QorEqualNoCase(sName, m_sName)) return Resume(nFadeMs);
  // A loop that comes back while it still fades out is current again.
  if (sName && m_sPrevious[0] && QorEqualNoCase(m_sPrevious, sName)) m_sPrevious[0] = '\0';
  Stop(nFadeMs);
  QorCopyCut(m_sName, kNameSize, sName);
  QorCopyCut(m_sPath, kNameSize, sPath);
  // The interval counts between starts of the same loop, so a change of loop must not be held back
  // by the one before.
  m_bStarted = false;
  CSoundItem* item = LoadSound(m_sPath, m_sName);
  if (!item) {
    Forget();
    return false;
  }
  return Start(item, nFadeMs);
}

bool CAmbientPlayer::Resume(DWORD nFadeMs) {
  if (!m_sName[0]) return false;
  CSoundItem* item = LoadSound(m_sPath, m_sName);
  if (!item) return false;
  // A loop that is already sounding is never started a second time; it is at most faded back up.
  if (AnyVoicePlaying(item)) {
    // Still fading out from a pause: fade back in instead.
    if (m_bPausing && item->GetSound()) {
      item->GetSound()->FadeTo(m_nVolume, nFadeMs, false);
      m_bPausing = false;
    }
    return true;
  }
  return Start(item, nFadeMs);
}

bool CAmbientPlayer::Stop(DWORD nFadeMs) {
  CSoundItem* item = FindSound();
  if (!item) {
    Forget();
    return false;
  }
  FadeOutAndStop(item, nFadeMs);
  // This holds when the fade was 0, sound is off or the loop was already silent, so nothing is
  // left for Update to do.
  if (!AnyVoicePlaying(item)) {
    UnloadIfStopped(m_sName);
    Forget();
    return true;
  }
  // There is room for one fading loop. If A is still fading when B is stopped, A is cut off at
  // once and B takes its place.
  if (m_sPrevious[0]) UnloadSound(m_sPrevious);
  QorCopyCut(m_sPrevious, kNameSize, m_sName);
  Forget();
  return true;
}

bool CAmbientPlayer::Pause(DWORD nFadeMs) {
  CSoundItem* item = FindSound();
  if (!item) return false;
  if (AnyVoicePlaying(item)) {
    FadeOutAndStop(item, nFadeMs);
    // Set only if voices are still sounding after the call, so an immediate stop leaves it false
    // and Resume makes a fresh start.
    m_bPausing = AnyVoicePlaying(item);
  }
  return true;
}

void CAmbientPlayer::TogglePause(DWORD nFadeMs) {
  // During the fade of a pause the loop still counts as playing; the flag sends a second toggle to
  // Resume, which brings it back up.
  if (IsPlaying() && !m_bPausing)
    Pause(nFadeMs);
  else
    Resume(nFadeMs);
}

void CAmbientPlayer::SetVolume(int nVolume) {
  nVolume = std::clamp(nVolume, 0, 100);
  if (nVolume == m_nVolume) return;
  m_nVolume = nVolume;
  CSoundItem* item = FindSound();
  // While a pause is fading the loop out, its volume is left alone; Resume picks up the new value
  // from m_nVolume.
  if (item && item->GetSound() && AnyVoicePlaying(item) && !m_bPausing) item->GetSound()->SetVolume(nVolume);
}

void CAmbientPlayer::Update() {
  if (!m_sPrevious[0]) return;
  // The name is also cleared when the manager no longer knows the sound, since UnloadIfStopped
  // would answer false for it on every frame.
  if (!Find(m_sPrevious) || UnloadIfStopped(m_sPrevious)) m_sPrevious[0] = '\0';
}

uint8_t* CAmbientPlayer::Save(uint8_t* pBlock, size_t nSize) const {
  if (!pBlock || nSize < kSaveSize) return nullptr;
  // Zeroing the block first ends both names and pads their fields, as the copies below leave out
  // the terminator.
  std::memset(pBlock, 0, kSaveSize);
  std::memcpy(pBlock, m_sPath, std::strlen(m_sPath));
  std::memcpy(pBlock + kNameSize, m_sName, std::strlen(m_sName));
  // A loop being paused is saved as not playing, although its fade can still be heard. The flag
  // fills bytes 128 to 131, lowest byte first.
  const uint32_t playing = IsPlaying() && !m_bPausing ? 1 : 0;
  for (int i = 0; i < 4; ++i) pBlock[2 * kNameSize + i] = static_cast<uint8_t>(playing >> (8 * i));
  return pBlock + kSaveSize;
}

const uint8_t* CAmbientPlayer::Load(const uint8_t* pBlock, size_t nSize) {
  if (!pBlock || nSize < kSaveSize) return nullptr;
  char path[kNameSize], name[kNameSize];
  // A name fills at most 63 bytes of its field, terminated or not.
  QorCopyCut(path, kNameSize, std::string(reinterpret_cast<const char*>(pBlock), kNameSize - 1).c_str());
  QorCopyCut(name, kNameSize, std::string(reinterpret_cast<const char*>(pBlock + kNameSize), kNameSize - 1).c_str());
  uint32_t playing = 0;
  for (int i = 0; i < 4; ++i) playing |= static_cast<uint32_t>(pBlock[2 * kNameSize + i]) << (8 * i);
  // Whatever played under another name would otherwise go on beside it.
  if (m_sName[0] && !QorEqualNoCase(m_sName, name)) Stop(0);
  // The names are kept even when the loop was not playing, so a later Resume can still start it.
  QorCopyCut(m_sPath, kNameSize, path);
  QorCopyCut(m_sName, kNameSize, name);
  // The name now equals m_sName, so Play goes straight to Resume and does not overwrite the
  // buffers it was handed.
  if (playing && m_sName[0]) Play(m_sPath, m_sName, 1000);
  return pBlock + kSaveSize;
}

CSoundItem* CAmbientPlayer::LoadSound(const char* sPath, const char* sName) {
  if (!sPath || !*sPath || !sName || !*sName || !g_pSoundMgr) return nullptr;
  // A loaded sound is matched by name alone; the path is not compared and its groups are not set
  // again.
  if (CSoundItem* item = g_pSoundMgr->FindSound(sName)) return item;
  if (!g_pRezMgr) return nullptr;
  CRezItem* rez = g_pRezMgr->GetItem(sPath, kRezTypeWav);
  if (!rez) rez = g_pRezMgr->GetItem(sPath, kRezTypeOgg);
  // Reported only after both the WAV and the OGG lookup have failed.
  if (!rez) QorAuditMissing("sound", sPath);
  CSoundItem* item = rez ? g_pSoundMgr->AddSound(sName, rez) : nullptr;
  if (item) item->SetGroups(kMusicSoundGroup);
  return item;
}

bool CAmbientPlayer::UnloadSound(const char* sName) {
  CSoundItem* item = Find(sName);
  if (!item) return false;
  StopNow(item);
  RemoveSound(sName);
  // True means the sound was found and stopped; RemoveSound may still have kept it loaded because
  // of a longer name.
  return true;
}

bool CAmbientPlayer::UnloadIfStopped(const char* sName) { return CSoundUnloadList::UnloadIfStopped(sName); }
